// How much C stack the running thread has left: the compiler (once per nesting level of the
// source) and the VM (once per nested call) recurse, and both stop long before it runs out.
#pragma once

#include <cstddef>
#include <cstdint>

// Address of the calling function's frame (the real stack, also under sanitizers).
#define SQ_CSTACK_HERE() ((uintptr_t)__builtin_frame_address(0))

// Bytes of stack between `here` and the end of the running thread's stack, or 0 when the
// platform does not say. Stacks grow downwards on every supported target.
size_t CStackRoomBelow(uintptr_t here);
