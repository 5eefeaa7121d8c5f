class Foo { v = 0; constructor(n) { v = n } function get() { return v } }
class Bar extends Foo { function get() { return base.get() + 1 } }
local b = Bar(3);
b.get();
