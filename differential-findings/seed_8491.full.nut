::SORTED_SHOW <- false;
function show(v, d = 0) {
  local t = typeof v;
  if (t == "table" || t == "array") {
    if (d > 3) return "...";
    local parts = [];
    foreach (k, x in v) parts.append((t == "table" ? show(k, d + 1) + ":" : "") + show(x, d + 1));
    if (t == "table" && ::SORTED_SHOW) parts.sort();
    local s = "";
    foreach (i, p in parts) s += (i > 0 ? ", " : "") + p;
    return t == "table" ? "{" + s + "}" : "[" + s + "]";
  }
  if (t == "string") return "\"" + v + "\"";
  if (t == "integer" || t == "float" || t == "bool") return "" + v;
  if (t == "null") return "null";
  if (t == "instance") return "inst(" + (("tag" in v) ? show(v.tag, d + 1) : "?") + ")";
  return "<" + t + ">";
}
function P(label, v) { print(label + " = " + show(v) + "\n"); }
function S(label, v) { print(label + ": " + v + "\n"); }
const CONSTV = 55;
enum Colour { Red, Green = 4, Blue }
::ENUMV <- Colour.Blue;
function sec_class_deep_4() {
  class A1 { v = 9; constructor(x) { v = x; } function name() { return "A1"; } function val() { return v; }
    function _add(o) { return ::A1(v + o.v); } function _cmp(o) { return v <=> o.v; } function _tostring() { return name() + "(" + v + ")"; }
    static function make(n) { return ::A1(n); } }
  class B2 extends A1 { function name() { return "B2/" + base.name(); } function val() { return base.val() * 2; } }
  class C3 extends B2 { w = 0; constructor(x, y) { base.constructor(x); w = y; } function name() { return "C3/" + base.name(); }
    function val() { return base.val() + w; } function _get(k) { return "?" + k; } }
  local objs = [A1(1), B2(3), C3(-2, 6), C3(3, 3)];
  foreach (o in objs) print(o.name() + "=" + o.val() + " " + o + "; "); print("\n");
  try { P("L1", "" + (objs[0] + objs[2])); } catch (e) { P("L2 err", e); }
  try { P("L3", "" + (objs[2] + objs[1])); } catch (e) { P("L4 err", e); }
  try { objs.sort(); P("L5", objs.map(@(o) o.v)); } catch (e) { P("L6 err", e); }
  try { objs.sort(@(x, y) y.val() <=> x.val()); P("L7", objs.map(@(o) o.name())); } catch (e) { P("L8 err", e); }
  P("L9", [objs[2] instanceof A1, objs[2] instanceof B2, objs[1] instanceof C3]);
  try { P("L10", objs[3].missing); } catch (e) { P("L11 err", e); }
  try { P("L12", "" + C3.make(1)); } catch (e) { P("L13 err", e); }
  P("L14", C3.getbase().getbase() == A1);
  try { P("L15", C3(1, 2).val.call(A1(5))); } catch (e) { P("L16 err", e); }
  try { P("L17", (@() this.v).call(objs[0])); } catch (e) { P("L18 err", e); }
  try { P("L19", [(clone objs[2]).val(), objs[2].val()]); } catch (e) { P("L20 err", e); }
}
try { sec_class_deep_4(); } catch (e) { P("sec_class_deep_4 uncaught", e); }
function sec_arrays_6() {
  local a5 = [[96, "zeta"], 70, false, {val = 9}];
  P("L21", a5);
  a5.reverse();
  P("L22", a5.len());
  P("L23", array(2, 7));
  try { P("L24", a5.pop()); } catch (e) { P("L25 err", e); }
  try { P("L26", a5.top()); } catch (e) { P("L27 err", e); }
  try { P("L28", a5.remove(1)); } catch (e) { P("L29 err", e); }
  try { P("L30", a5.map(function(v) { return typeof v == "integer" ? v * -2 : show(v); })); } catch (e) { P("L31 err", e); }
  try { P("L32", a5[4]); } catch (e) { P("L33 err", e); }
  try { a5[6] = "beta"; } catch (e) { P("L34 err", e); }
  P("L35", a5.find(1));
  try { a5.resize(6, "tab\tbed"); } catch (e) { P("L36 err", e); }
  try { a5.apply(function(v) { return typeof v == "integer" ? v + 1 : v; }); } catch (e) { P("L37 err", e); }
  P("L38", a5);
}
try { sec_arrays_6(); } catch (e) { P("sec_arrays_6 uncaught", e); }
function sec_bigtables_8() {
  local bt7 = {};
  bt7[91950] <- 0;
  bt7[-117006] <- 1;
  bt7["mdgkkgcclmbeoehcimmjabdadibninnkhlnnnjiham"] <- 2;
  bt7["k\xBC"] <- 3;
  bt7["k\x93"] <- 4;
  bt7["k\xC9a"] <- 5;
  bt7["k\xAB"] <- 6;
  bt7["bjnodcaimfhebaofnikjldmoilkclacpnkiipebnmbofpmfhbbcfmkpjelibnecmknlbo"] <- 7;
  bt7[525769] <- 8;
  bt7["k\xE9a"] <- 9;
  bt7["k\xB8a"] <- 10;
  bt7["k\xB0"] <- 11;
  bt7["key81"] <- 12;
  bt7[-365772] <- 13;
  bt7["k\xF5"] <- 14;
  bt7["cppnmmneemmkncbdnkhpeidakahmcbopcigmdchgfhn"] <- 15;
  bt7["ccmckgcfnalailmpfegpodaciijafklapgeodgdndhjdnhlkhdkbgmfahobedpokdpbkcjlecbfiad"] <- 16;
  bt7[-629156] <- 17;
  bt7["g0"] <- 18;
  bt7["data71"] <- 19;
  bt7["k\xC5\xE9t\xE9"] <- 20;
  bt7[-188652] <- 21;
  bt7["k\x9A"] <- 22;
  bt7["alpha78"] <- 23;
  bt7["befhdkfpmadlbljgbdnfhcfjddkmaoiecboeemdfliflojjod"] <- 24;
  bt7[-646234] <- 25;
  bt7["k\xAFa"] <- 26;
  bt7["ppgcoachlpdpbjmflmkmlilidoaakogaillebmgpmpccleakmkdgol"] <- 27;
  bt7["last60"] <- 28;
  bt7[-482868] <- 29;
  bt7["oimphldacdlmdcflenapfmmljhnigdlhhpiogpigikcghadlbnmlgomn"] <- 30;
  bt7[-677426] <- 31;
  bt7[600213] <- 32;
  bt7["k\xF4"] <- 33;
  delete bt7["g0"];
  delete bt7[-188652];
  delete bt7["k\xB8a"];
  delete bt7["k\x9A"];
  delete bt7[600213];
  delete bt7["mdgkkgcclmbeoehcimmjabdadibninnkhlnnnjiham"];
  delete bt7[-629156];
  delete bt7["data71"];
  delete bt7["k\x93"];
  delete bt7[-482868];
  delete bt7[-677426];
  delete bt7["k\xC5\xE9t\xE9"];
  delete bt7[-646234];
  delete bt7["k\xB0"];
  delete bt7["k\xE9a"];
  delete bt7["alpha78"];
  delete bt7["k\xF4"];
  foreach (k, v in bt7) print(v + " ");
  print("\n");
  P("L39", bt7.len());
  P("L40", "ppgcoachlpdpbjmflmkmlilidoaakogaillebmgpmpccleakmkdgol" in bt7);
  local bt7_s = {};
  for (local i = 0; i < 108; i++) bt7_s[i * 65536] <- i;
  local bt7_c = 0; foreach (k, v in bt7_s) { if (bt7_c++ < 12) print(v + ","); }
  print("\n");
  P("L41", bt7_s.len());
}
try { sec_bigtables_8(); } catch (e) { P("sec_bigtables_8 uncaught", e); }
function sec_table_orders_18() {
  local o9 = {beta = 8, b = 0, c = 96, data = 12, val = 3};
  if (14 in o9) delete o9[14];
  print("L42:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  o9["data"] <- 14;
  print("L43:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  if ("h" in o9) delete o9["h"];
  o9[7.25] <- 33;
  o9[42] <- 22;
  if (42 in o9) delete o9[42];
  o9["data"] <- 62;
  print("L44:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  o9["name"] <- 28;
  if (7.25 in o9) delete o9[7.25];
  o9["key"] <- 25;
  o9[14] <- 76;
  if ("h" in o9) delete o9["h"];
  print("L45:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  o9[7] <- 64;
  o9["h"] <- 94;
  print("L46:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  print("L47:");
  foreach (k, v in o9) print(" " + show(k) + "=" + show(v));
  print("\n");
  local oc16 = clone o9;
  print("L48:");
  foreach (k, v in oc16) print(" " + show(k) + "=" + show(v));
  print("\n");
}
try { sec_table_orders_18(); } catch (e) { P("sec_table_orders_18 uncaught", e); }
function sec_floatfmt_19() {
  local vals = [0.30000001, 12345678.9, 16777217.0, 2.5e-3, 1000000.0, 10.0 / 7, 2.0 / 3];
  foreach (v in vals) print(v + " "); print("\n");
  foreach (v in vals) print(v.tostring() + "|" + (v * 3) + "|" + (v / 4) + " "); print("\n");
  P("L49", 100.25 % 2.5);
  P("L50", 5.5 % 2.5);
  try { P("L51", -2.5 / 0); } catch (e) { P("L52 err", e); }
  P("L53", (0.1 + 0.2) == 0.3);
  P("L54", [1.5 <=> 2.5, 3.0 <=> 3, 2 <=> 1.5]);
  P("L55", (-3.75).tointeger() + (1.25).tointeger());
}
try { sec_floatfmt_19(); } catch (e) { P("sec_floatfmt_19 uncaught", e); }
function sec_ints_22() {
  local i20 = 69;
  local i21 = 97;
  P("L56", (((i21 >>> 0) * (55 & i21)) * ((i20 % 3) - (99 ^ 8))));
  P("L57", ((i20 - (i21 * -11)) + i21));
  P("L58", ((i20 - i21)).tofloat());
  P("L59", ((i20 * 65536) <=> (879738 >>> 18)));
  P("L60", (i20).tofloat());
  P("L61", (i21 <=> (i21 - -6)));
  P("L62", --i20); P("L63", i20);
  P("L64", (((i21 | i21) >>> 7) | (-874129877 << 9)));
  P("L65", ((i20 * (i20 % -7)) | ((86 >> 18) >>> 10)));
  P("L66", 0);
  i21 *= i20; P("L67", i21);
  P("L68", typeof ((i21 - i21)));
}
try { sec_ints_22(); } catch (e) { P("sec_ints_22 uncaught", e); }
function sec_int_edges_24() {
  local big = 2147483647, small = -2147483647 - 1;
  local huge = big * big, tiny = -huge;
  try { P("L69", (big + 1).tofloat()); } catch (e) { P("L70 err", e); }
  try { P("L71", (-8) >> 1); } catch (e) { P("L72 err", e); }
  try { P("L73", small / -2); } catch (e) { P("L74 err", e); }
  try { P("L75", (big * 3).tofloat()); } catch (e) { P("L76 err", e); }
  try { P("L77", (-1).tochar().len()); } catch (e) { P("L78 err", e); }
  try { P("L79", 0x7FFFFFFF + 0x7FFFFFFF); } catch (e) { P("L80 err", e); }
  try { P("L81", big.tochar().len()); } catch (e) { P("L82 err", e); }
  try { P("L83", (-1) >>> 1); } catch (e) { P("L84 err", e); }
  try { P("L85", small >>> 31); } catch (e) { P("L86 err", e); }
  try { P("L87", big + 1); } catch (e) { P("L88 err", e); }
  try { P("L89", 1 << 31); } catch (e) { P("L90 err", e); }
  try { P("L91", -7 % 2); } catch (e) { P("L92 err", e); }
  try { P("L93", big.tofloat().tointeger()); } catch (e) { P("L94 err", e); }
  try { P("L95", ~big); } catch (e) { P("L96 err", e); }
  try { P("L97", (-1) >>> 31); } catch (e) { P("L98 err", e); }
  try { P("L99", ~small); } catch (e) { P("L100 err", e); }
  P("L101", typeof (big + 1));
  local fx23 = 1;
  for (local i = 0; i < 5; i++) fx23 = fx23 * 31 + i;
  P("L102", fx23);
}
try { sec_int_edges_24(); } catch (e) { P("sec_int_edges_24 uncaught", e); }
function sec_misc_27() {
  P("L103", typeof {["count_q"] = 5, x = 3.14159, y = ""});
  P("L104", type(74));
  P("L105", compilestring("return ~((59 | 85));")());
  try { P("L106", compilestring("return )")()); } catch (e) { P("L107 err", e); }
  local wr26 = {n = 1}; local wr26_r = wr26.weakref();
  P("L108", wr26_r.ref() == wr26);
  P("L109", typeof wr26_r);
  P("L110", (5).weakref());
  P("L111", [1, 2, 3].len() + "x".len());
  P("L112", callee() != null);
  P("L113", (true).tostring());
  P("L114", [(0.5).tointeger(), (-0.3).tointeger(), (10.0).tointeger()]);
  P("L115", [(8).tofloat(), (5).tofloat()]);
  P("L116", getroottable().rawin("show"));
  P("L117", CONSTV);
}
try { sec_misc_27(); } catch (e) { P("sec_misc_27 uncaught", e); }
function sec_debug_29() {
  local function traced28(n) { local acc = 0; for (local i = 0; i < n; i++) acc += i; return acc; }
  local ev = [];
  setdebughook(function(t, src, line, fn) { if (ev.len() < 60) ev.append(t.tochar() + line + ":" + (fn == null ? "?" : fn)); });
  traced28(1);
  setdebughook(null);
  P("L118", ev);
  local function depth2() { return getstackinfos(1); }
  local info = depth2();
  local ks = []; foreach (k, v in info) ks.append(k); ks.sort();
  P("L119", ks);
  P("L120", [info.func, info.line]);
  try { P("L121", getstackinfos(0).func); } catch (e) { P("L122 err", e); }
  P("L123", getstackinfos(50));
  local cyc = {}; cyc.me <- cyc; local cyc2 = [cyc]; cyc.arr <- cyc2; cyc = null; cyc2 = null;
  P("L124", collectgarbage());
}
try { sec_debug_29(); } catch (e) { P("sec_debug_29 uncaught", e); }
function sec_debug_31() {
  local function traced30(n) { local acc = 0; for (local i = 0; i < n; i++) acc += i; return acc; }
  local ev = [];
  setdebughook(function(t, src, line, fn) { if (ev.len() < 60) ev.append(t.tochar() + line + ":" + (fn == null ? "?" : fn)); });
  traced30(3);
  setdebughook(null);
  P("L125", ev);
  local function depth2() { return getstackinfos(1); }
  local info = depth2();
  local ks = []; foreach (k, v in info) ks.append(k); ks.sort();
  P("L126", ks);
  P("L127", [info.func, info.line]);
  try { P("L128", getstackinfos(0).func); } catch (e) { P("L129 err", e); }
  P("L130", getstackinfos(50));
  local cyc = {}; cyc.me <- cyc; local cyc2 = [cyc]; cyc.arr <- cyc2; cyc = null; cyc2 = null;
  P("L131", collectgarbage());
}
try { sec_debug_31(); } catch (e) { P("sec_debug_31 uncaught", e); }
function sec_mutate_iter_35() {
  local ma32 = [6, 6, 5, 3, 1, 3];
  foreach (i, v in ma32) { print(i + ":" + v + " "); if (ma32.len() < 7) ma32.append(v + 10); if (i == 0) ma32.remove(0); }
  print("\n");
  P("L132", ma32);
  local mt33 = {beta = true, [14] = "beta", [29] = "e"};
  try { foreach (k, v in mt33) { print(show(k) + " "); if (typeof k == "string") delete mt33[k]; } } catch (e) { P("L133 err", e); }
  print("\n");
  P("L134", mt33);
  try { local n = 0; foreach (k, v in mt33) { mt33["n" + n] <- n; if (++n > 10) break; } P("L135", mt33); } catch (e) { P("L136 err", e); }
  local ms34 = "Omega";
  foreach (i, c in ms34) { ms34 += "!"; if (i > 20) break; }
  P("L137", ms34);
}
try { sec_mutate_iter_35(); } catch (e) { P("sec_mutate_iter_35 uncaught", e); }
print("done\n");
