// compilestring names its buffer "unnamedbuffer" unless told otherwise
local f = compilestring("return __FILE__")
print(f() + "\n")
print(compilestring("return __FILE__", "given")() + "\n")
local g = compilestring("local k = 1\nfunction inner() { return getstackinfos(1).src + \":\" + getstackinfos(1).line }\nreturn inner()")
print(g() + "\n")
compilestring("\n\nthrow \"from the buffer\"")()
