// a class deriving from blob; methods called on other objects; slots on a blob instance
local function t(f) { try { local r = f(); print(typeof r + " " + r + "\n"); } catch (e) print("E: " + e + "\n"); }
local b = blob(4);
class MyBlob extends blob { function extra() { return len() * 10; } }
local c = clone MyBlob(2);
foreach (f in [@() (b[0] = 5), @() b[1.5], @() (b[1.7] = 9), @() b[1], @() b.len.call(blob(2)),
               @() blob.readn.call(3, 'b'), @() b.readn.call({}, 'b'), @() b.resize("x"), @() b.swap2(1),
               @() blob(2.9).len(), @() b._get("len"), @() b.seek(1, 'c', 3), @() b.writeblob(b), @() b.tell(),
               @() b.len(), @() b.writeblob(blob(0)), @() (b.foo <- 1), @() b.foo, @() delete b.x,
               @() MyBlob(3).extra(), @() typeof MyBlob(3), @() MyBlob(2).readn('b'), @() c.len(),
               @() blob(3).tostring(), @() stdout.readblob.call(blob(2), 1).len(), @() blob.swap2.call(stdout),
               @() blob.constructor.call(blob(3), 5), @() (MyBlob(1) instanceof blob)])
  t(f);
