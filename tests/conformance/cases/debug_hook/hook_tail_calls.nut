function f(x) {
  return x + 1;
}
function g() { return f(2); }
function h(n) {
  if (n > 0) return h(n - 1);
  return 0;
}
setdebughook(function(t, s, l, fn) { print(t.tochar() + l + ":" + (fn == null ? "anonymous" : fn) + " "); });
g();
h(3);
return f(1);
