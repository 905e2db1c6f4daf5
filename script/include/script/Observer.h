// Observer and Cancellation: what a host gives a run to follow it command by command and to end
// it from outside; RunOptions carries them into Script::run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "script/Environment.h"

namespace script {

// What an observer is shown of the command about to run.
struct StepView {
    std::uint32_t index;          // the command's index in Script::getCommands()
    std::size_t line;             // of position, counted from 1
    std::size_t column;           // in 16-bit characters, counted from 1
    const char16_t* position;     // the command's first character, in the compiled text
    const Environment& variables; // the run's variables as they stand before the command
};

// Called on the run's thread before every command, in the order they run. Returning false ends
// the run before that command: Script::run returns ErrorKind::Stopped with the command's position
// and messages::ObserverStopped. An observer may read the variables; it must not change them.
class Observer {
public:
    virtual bool beforeCommand(const StepView& step) = 0;

protected:
    Observer() = default;
    Observer(const Observer&) = default;
    Observer& operator=(const Observer&) = default;
    ~Observer() = default; // the engine never owns or deletes an observer
};

// A request, from any thread, that a run end. The run that was given it stops before its next
// command (a command that is running finishes first): Script::run returns ErrorKind::Cancelled
// with the position of the command that did not run and messages::RunCancelled. A plug-in that
// waits for something (input, time) waits through waitFor, so that the request ends the wait.
class Cancellation {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Makes the request and wakes every waitFor. Safe from any thread, at any time.
    void request() noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag.store(true, std::memory_order_release);
        }
        wake.notify_all();
    }
    bool requested() const noexcept { return flag.load(std::memory_order_acquire); }
    // Withdraws the request, so that the object can serve the next run; not while one runs.
    void reset() noexcept { flag.store(false, std::memory_order_release); }

    // Waits until the request or until `timeout` has passed; true when the request was made
    // (at once when it had been already).
    template <class Rep, class Period>
    bool waitFor(const std::chrono::duration<Rep, Period>& timeout) const {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, timeout, [this] { return requested(); });
    }

private:
    std::atomic<bool> flag{false};
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
};

// What a run is given besides its variables; both are held by address for the run's length and
// may be null. A run with neither executes exactly as Script::run(environment) does.
struct RunOptions {
    Observer* observer = nullptr;
    const Cancellation* cancellation = nullptr;
};

} // namespace script
