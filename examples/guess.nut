// Number guessing: the computer picks 1..100, the player has seven tries.
// An empty answer (or the end of input) gives up.
const LOW = 1;
const HIGH = 100;
const TRIES = 7;

// The number typed, or null when the answer is empty.
function readNumber(prompt) {
  while (true) {
    print(prompt);
    local line = getInput();
    if (line == "") return null;
    try {
      return line.tointeger();
    } catch (e) {
      print("\"" + line + "\" is not a number.\n");
    }
  }
}

local secret = LOW + randInt(HIGH - LOW + 1);
print("I am thinking of a number from " + LOW + " to " + HIGH + ". (Empty answer: give up.)\n");
for (local turn = 1; turn <= TRIES; turn++) {
  local guess = readNumber("Guess " + turn + " of " + TRIES + ": ");
  if (guess == null) {
    print("\nGiving up? It was " + secret + ". Bye!\n");
    return;
  }
  if (guess == secret) {
    print("Right! You needed " + turn + (turn == 1 ? " try.\n" : " tries.\n"));
    return;
  }
  print(guess < secret ? "Too low.\n" : "Too high.\n");
}
print("Out of tries: it was " + secret + ".\n");
