﻾print("not the mark's third byte");
