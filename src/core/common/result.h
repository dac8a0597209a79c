#pragma once
// The two outcomes every reader, writer and check gives.
//
// An operation that can fail gives a Status (nothing to return) or a Result<T> (a value): success, or
// an error text meant for the user that names the file and the reason. A save check gives a
// CheckResult: pass, or the message to show and where the fault is.
#include <optional>
#include <string>
#include <utility>

namespace qx {

struct Status {
    bool ok = true;
    std::string error;

    static Status success() { return {}; }
    static Status failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

// A value, or the failed Status that says why there is none.
template <class T> class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // `failed` must be a failure.
    Result(Status failed) : status_(std::move(failed)) {}

    explicit operator bool() const { return status_.ok; }
    const Status& status() const { return status_; }
    const std::string& error() const { return status_.error; }

    // Only on success.
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

private:
    Status status_;
    std::optional<T> value_;
};

// The outcome of a save check: pass, or the complete message of the first failure and where it is.
struct CheckResult {
    bool ok = true;
    std::string message; // as the error box shows it
    int list = 0;        // which list of a table failed (0 for a record or a table with one list)
    int row = 0;         // the failing row, 0 when the failure is not about one row
    int field = 0;       // the failing field: a table's grid column (0 when none), a record's field index

    static CheckResult pass() { return {}; }
    static CheckResult failure(std::string message, int list, int row, int field) {
        return {false, std::move(message), list, row, field};
    }
    explicit operator bool() const { return ok; }
};

} // namespace qx
