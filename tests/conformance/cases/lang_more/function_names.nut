// the names functions carry in stack information and error reports
local t = { function m() { return getstackinfos(1).func }, n = function() { return getstackinfos(1).func },
            constructor() { return getstackinfos(1).func }, ["k"] = function() { return getstackinfos(1).func } }
print(t.m() + " " + t.n() + " " + t.constructor() + " " + t.k() + "\n")
class C { function m() { return getstackinfos(1).func } n = function() { return getstackinfos(1).func }
          constructor() { } static function s() { return getstackinfos(1).func } }
print(C().m() + " " + C().n() + " " + C.s() + "\n")
local l = @() getstackinfos(1).func
print(l() + "\n")
local function lf() { return getstackinfos(1).func }
print(lf() + "\n")
function C::added() { return getstackinfos(1).func }
print(C().added() + "\n")
function global() { return getstackinfos(1).func }
print(global() + " " + (function() { return getstackinfos(1).func })() + "\n")
local o = { function fails() { throw "from a table method" } }
o.fails()
