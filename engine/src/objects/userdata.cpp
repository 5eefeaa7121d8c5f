// Userdata: a host memory block allocated together with its header.
#include "objects/sharedstate.h"

#include <cstddef>

// Sizes one raw allocation for header plus payload, which is why Destroy runs the destructor by
// hand and then frees the memory: the release hook, called from the destructor, still has the
// whole payload in front of it.
SQUserData *SQUserData::Create(SQSharedState *ss, SQInteger size) {
    if (size < 0 || size > SQ_MAX_STRING_LEN) sq_throw_oom();
    void *mem = ::operator new(sizeof(SQUserData) + (size_t)size);
    SQUserData *u = new (mem) SQUserData();
    u->_size = size;
    u->AddToChain(ss);
    return u;
}

SQUserData::~SQUserData() {
    SetDelegate(nullptr);
    if (_hook) _hook((SQUserPointer)_val, _size);
}

void SQUserData::Destroy() {
    this->~SQUserData();
    ::operator delete(static_cast<void *>(this));
}

void SQUserData::Release() { sq_delete_collectable(this); }

void SQUserData::Mark() {
    if (_delegate) SQSharedState::MarkCollectable(_delegate);
}

void SQUserData::Finalize() { SetDelegate(nullptr); }
