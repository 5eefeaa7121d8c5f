// results outside a function's domain: the processor's NaN (negative on x86), infinities
foreach (f in [@() asin(2), @() acos(-2.5), @() log10(-1), @() log(-1), @() sqrt(-1), @() pow(-2, 0.5), @() log(0),
               @() log10(0), @() exp(1000), @() pow(0, -1), @() atan2(0, 0), @() tan(1.5707964)])
  print(f() + "\n");
