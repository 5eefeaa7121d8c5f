print("next script runs\n");
