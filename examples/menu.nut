// A small menu loop using getInput, pause and clear. An empty choice (or the end of
// input) quits like q.
local items = [];

function show() {
  clear();
  print("=== Shopping list ===\n");
  if (items.len() == 0) print("(empty)\n");
  foreach (i, item in items) print((i + 1) + ". " + item + "\n");
  print("\n[a]dd  [r]emove  [q]uit\n> ");
}

while (true) {
  show();
  local choice = getInput();
  if (choice == "a") {
    print("Item: ");
    local item = getInput();
    if (item.len() > 0) items.push(item);
  } else if (choice == "r") {
    print("Number to remove: ");
    local n = getInput();
    try {
      items.remove(n.tointeger() - 1);
    } catch (e) {
      print("No such item.");
      pause();
    }
  } else if (choice == "q" || choice == "") {
    print("Bye!");
    break;
  } else {
    print("Unknown choice \"" + choice + "\".");
    pause();
  }
}
