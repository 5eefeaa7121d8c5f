// every math function, the constants, and argument errors
local function t(f) { try { local r = f(); print(typeof r + " " + r + "\n"); } catch (e) print("E: " + e + "\n"); }
foreach (f in [@() abs(-3), @() abs(-3.7), @() abs(5), @() fabs(-3), @() fabs(-2.5), @() sqrt(16), @() sin(0), @() cos(0),
               @() tan(1), @() asin(1), @() acos(1), @() atan(1), @() atan2(1, 2), @() floor(2.7), @() ceil(2.1),
               @() floor(-2.5), @() exp(1), @() log(10), @() log10(1000), @() log(0), @() pow(2, 10), @() pow(2.5, 2),
               @() floor(1e20), @() PI, @() abs(-2147483647)])
  t(f);
foreach (f in [@() atan2(1), @() pow(2), @() sqrt("x"), @() abs("x"), @() abs(null), @() sin(), @() sin(1, 2), @() rand(1), @() srand("x")])
  t(f);
srand(5);
local a = rand();
srand(5);
print((rand() == a) + " " + (a >= 0 && a <= RAND_MAX) + " " + typeof RAND_MAX + "\n");
