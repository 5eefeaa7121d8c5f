print("the whole mark is skipped\n");
