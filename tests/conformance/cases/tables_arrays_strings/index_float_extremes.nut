// Float indexes: truncated when in range, errors when far out of it.
local a = [10, 20, 30];
print(a[1.7] + " " + a[0.2] + "\n");
try { print(a[1e30] + "\n"); } catch (e) print("err: " + e + "\n");
try { print(a[-1e30] + "\n"); } catch (e) print("err: " + e + "\n");
try { a[1e30] = 1; } catch (e) print("err: " + e + "\n");
try { print("abc"[1e30] + "\n"); } catch (e) print("err: " + e + "\n");
try { print("abc"[2.9] + "\n"); } catch (e) print("err: " + e + "\n");
