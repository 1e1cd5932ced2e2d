// Class-library stand-in: the general exception class and its descendants.
#pragma once

#include <exception>
#include <string>

namespace Vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Message texts of the run-time library.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";

// The run-time library's Format for %s and %d arguments only.
std::string Format(const char* Pattern, std::initializer_list<std::string> Args);

}  // namespace Vcl
