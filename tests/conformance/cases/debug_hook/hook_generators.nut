function gen()
{
  local a = 1;
  yield a;
  a++;
  yield a;
  return 5;
}
setdebughook(function(t, s, l, n) { print(t.tochar() + l + ":" + (n == null ? "anonymous" : n) + " "); });
local g = gen();
resume g;
resume g;
resume g;
foreach (x in gen()) {}
