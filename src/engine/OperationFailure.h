#pragma once

#include "support/Failure.h"

// The failure of a name operation that takes a number, or of turning the typed number into one.
class OperationFailure : public Failure {
public:
    enum class Kind { InvalidArgument, Overflow };

    OperationFailure(Kind kind, QString description) : Failure(std::move(description)), m_kind(kind) { }
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};
