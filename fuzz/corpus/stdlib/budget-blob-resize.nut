local b = blob(1); while (1) { b.resize(0x7fffff00); b.resize(1); }
