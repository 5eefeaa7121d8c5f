function show(v, d = 0) {
  local t = typeof v;
  if (t == "integer" || t == "float" || t == "bool") return "" + v;
}
function P(label, v) { print(label + " = " + show(v) + "\n"); }
function sec_class_deep_4() {
  class A1 { v = 9; constructor(x) { v = x; } function name() { return "A1"; } function val() { return v; }
    static function make(n) { return ::A1(n); } }
  class B2 extends A1 { function name() { return "B2/" + base.name(); } function val() { return base.val() * 2; } }
  class C3 extends B2 { w = 0; constructor(x, y) { base.constructor(x); w = y; } function name() { return "C3/" + base.name(); }
    function val() { return base.val() + w; } function _get(k) { return "?" + k; } }
  try { P("L15", C3(1, 2).val.call(A1(5))); } catch (e) { P("L16 err", e); }
}
try { sec_class_deep_4(); } catch (e) { P("sec_class_deep_4 uncaught", e); }
function sec_debug_29() {
  local ev = [];
  setdebughook(function(t, src, line, fn) { if (ev.len() < 60) ev.append(t.tochar() + line + ":" + (fn == null ? "?" : fn)); });
  setdebughook(null);
  P("L124", collectgarbage());
}
try { sec_debug_29(); } catch (e) { P("sec_debug_29 uncaught", e); }
function sec_debug_31() {
  local cyc = {}; cyc.me <- cyc; local cyc2 = [cyc]; cyc.arr <- cyc2; cyc = null; cyc2 = null;
  P("L131", collectgarbage());
}
try { sec_debug_31(); } catch (e) { P("sec_debug_31 uncaught", e); }
