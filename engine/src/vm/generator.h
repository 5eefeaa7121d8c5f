// Generators: a suspended function frame (its registers, traps and position) that resume
// continues and yield saves again.
#pragma once

#include "vm/vm.h"

struct SQGenerator final : SQCollectable {
    enum State { eRunning, eSuspended, eDead };

    SQObjectPtr _closure;
    std::vector<SQObjectPtr> _stack;       // the frame's registers while suspended
    std::vector<SQExceptionTrap> _etraps;  // traps of the frame, stack base relative
    SQVM::CallInfo _ci;                    // saved frame (ip, literals, traps count)
    State _state = eSuspended;
    bool _thisweak = false;                // while suspended, 'this' is held weakly

    static SQGenerator *Create(SQSharedState *ss, SQClosure *closure);
    ~SQGenerator() override;
    void Release() override;
    void Mark() override;
    void Finalize() override;
    SQObjectType GetType() override { return OT_GENERATOR; }

    // Saves the running frame of v (the generator's own) and leaves it suspended.
    void Save(SQVM *v);
    // Pushes the saved frame on v; the resumed frame's result goes to register target of
    // the caller. False (error raised) if the generator is not suspended.
    bool Resume(SQVM *v, SQInt32 target);
    void Kill();
};
