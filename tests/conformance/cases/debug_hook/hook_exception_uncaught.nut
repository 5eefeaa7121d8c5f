// An error no try catches: the report first, then a return for every frame it leaves, main too.
function thrower(x) {
  local a = 1;
  if (x) throw "boom";
  return a;
}
function deep() {
  thrower(true);
}
setdebughook(function(t, s, l, fn) { print(t.tochar() + l + ":" + (fn == null ? "anonymous" : fn) + " "); });
deep();
