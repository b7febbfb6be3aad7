#pragma once

// The async kit: every way of leaving and re-entering the UI thread.
//
//   onWorker(fn)                  fn() on a pool thread, resume here with its result
//   onWorker(fn, limit)           the same, nothing when `limit` runs out first
//   onOwnThread(fn, limit)        fn() on a thread of its own, for calls that may hang
//   releaseOnWorker(value)        `value` freed on a pool thread, nobody waiting
//   objectDestroyed(object)       ends when `object` is gone (also when it already is)
//   signalOrDestroyed(obj, sig)   the first emission, or nothing when `obj` goes first
//   SingleFlight                  "one at a time", cleared by a RAII ticket
//   detach(task, onError)         a coroutine nobody awaits; its error is never dropped
//
// Everything resumes on the awaiting thread through its Qt event loop. No
// other module posts resumptions, starts threads for a coroutine, or awaits
// `destroyed` itself.
//
// Two compiler and library rules every coroutine of this program keeps:
//
// 1. g++ 12 destroys twice a temporary made by aggregate initialisation whose
//    members are not all trivially destructible, when that temporary is made
//    anywhere inside a full expression that holds `co_await`. Such temporaries
//    are (a) a lambda that captures by value something with a destructor
//    (`[text] {...}`, `[p = std::move(ptr)] {...}`), and (b) a braced
//    aggregate (`Awaiter{state, name}`, `Options{.path = p}`), whether it is
//    the awaited object itself or an argument somewhere inside the operand.
//    Name such a value first, or name the task it goes to, then await:
//
//        auto hashing = onWorker([pin] { return hash(pin); });   // fine
//        auto hash = co_await hashing;
//
//    Not affected, so written inline: lambdas without captures or capturing
//    only references, pointers and other trivially destructible values;
//    objects made by a constructor call (`std::string(...)`, `QString(...)`);
//    results of function calls (`co_await f(a, b)`, `co_await lock.lock()`).
//    tests/async/coroutine_rules_test.cpp keeps this statement honest.
//
//    g++ 12 also awaits a copy of a named awaiter: an awaiter keeps its state
//    behind a shared pointer, so copies share one wait.
//
// 2. QCoro 0.8 moves from a non-const lvalue given to `co_return`: `co_return
//    member_;` empties the member. Return a local copy; a local variable is fine.

#include "async/detach.h"
#include "async/object_awaiters.h"
#include "async/single_flight.h"
#include "async/thread_call.h"
