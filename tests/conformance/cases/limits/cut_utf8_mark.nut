ï»print("a cut UTF-8 mark: the file is refused before it is compiled");
