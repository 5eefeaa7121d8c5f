// A lambda whose body is a call tail-calls it: the callee takes the lambda's frame, reports the
// lambda's return with its own, and an error report leaves the lambda out.
class Named {
  function name() { return "Named"; }
}
function inner() { throw "x"; }
local direct = @() inner();
local method = @(o) o.name();
local sum = @(a) a + method(Named());
local chain = @(f) f();
setdebughook(function(t, s, l, fn) { print(t.tochar() + l + ":" + (fn == null ? "anonymous" : fn) + " "); });
method(Named());
sum(1);
chain(@() 5);
try { direct(); } catch (e) { print("caught "); }
setdebughook(null);
print("\n");
function outer() {
  return direct();
}
outer();
