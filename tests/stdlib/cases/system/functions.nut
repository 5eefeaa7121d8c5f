// getenv, time, clock, date of a fixed time in UTC, remove, rename
local function t(f) { try { local r = f(); print(typeof r + " " + r + "\n"); } catch (e) print("E: " + e + "\n"); }
foreach (f in [@() getenv("STDRUN_TEST_VAR"), @() getenv("NO_SUCH_VAR_CORVANE"), @() getenv(1), @() time() > 1000000000,
               @() typeof clock(), @() clock() >= 0, @() typeof date(), @() remove("no_such_file_corvane"),
               @() rename("no_such_a_corvane", "no_such_b_corvane"), @() date("x"), @() remove(1), @() date(0, 'u').year])
  t(f);
local d = date(86400 * 365 + 3600 * 5 + 61, 'u');
foreach (k in ["sec", "min", "hour", "day", "month", "year", "wday", "yday"]) print(k + "=" + d[k] + " ");
print("\n");
d = date(951782400, 'u');  // 2000-02-29
foreach (k in ["day", "month", "year", "wday", "yday"]) print(k + "=" + d[k] + " ");
print("\n");
local f = file("system_functions.tmp", "w");
f.writen(65, 'b');
f.close();
print(rename("system_functions.tmp", "system_functions2.tmp") + "\n");
t(@() remove("system_functions.tmp"));
print(remove("system_functions2.tmp") + "\n");
