/*
 * Implements the option-and-operand reader declared in argument_parser.h. Each declarator (flag,
 * number, word, text, path) goes through add, which stores an Option whose take_ callback holds a
 * reference to the caller's variable, writes the value into it, and returns a fault text or an
 * empty string. parse clears the state of any earlier run and calls fault. fault reads the
 * arguments in order and stops at the first fault, then checks required options and finally the
 * operands through operand_fault. A non-empty fault is printed as a usage error through fail.
 * Options sit in a deque, whose emplace_back keeps earlier references valid, so the Option&
 * returned by one declarator stays usable after later ones are added.
 */
#include "cli/argument_parser.h"

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"

namespace qx::cli {

namespace {

// A whole decimal number in [low, high], else nothing.
std::optional<int> option_number(const std::string& text, int low, int high) {
    // Only digits, and at most nine of them, so stoi cannot overflow or throw: 999999999 still
    // fits in an int. A sign or a space is refused, so "-1" and " 5" give nothing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const int value = std::stoi(text);
    // For example, "0" with low 1 and high 600000 gives nothing, and number() turns that into
    // "--timeout-ms 0: must be 1..600000".
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::string value_fault(const std::string& option, const std::string& value, const std::string& takes) {
    // An empty value is shown as a pair of quotes, so the message still shows what was given:
    // --opt "": must be 1..9.
    return option + " " + (value.empty() ? "\"\"" : shown_text(value)) + ": must be " + takes;
}

std::string word_choice(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

ArgumentParser::Option& ArgumentParser::Option::needs(std::string word) {
    needs_ = std::move(word);
    return *this;
}

ArgumentParser::Option& ArgumentParser::Option::not_empty(std::string word) {
    // Storing any word, even an empty one, turns the check on. When the value is empty, fault
    // falls back to the word of needs().
    empty_needs_ = std::move(word);
    return *this;
}

ArgumentParser::Option& ArgumentParser::Option::not_an_option() {
    not_an_option_ = true;
    return *this;
}

ArgumentParser::Option& ArgumentParser::Option::once() {
    once_ = true;
    return *this;
}

ArgumentParser::Option& ArgumentParser::Option::required(std::string meta) {
    required_ = std::move(meta);
    return *this;
}

ArgumentParser::Option& ArgumentParser::add(const char* name, bool takes_value,
                                            std::function<std::string(const std::string&)> take) {
    Option& o = options_.emplace_back();
    o.name_ = name;
    o.takes_value_ = takes_value;
    o.take_ = std::move(take);
    return o;
}

ArgumentParser::Option& ArgumentParser::flag(const char* name, bool& on) {
    return add(name, false, [&on](const std::string&) {
        on = true;
        return std::string();
    });
}

ArgumentParser::Option& ArgumentParser::number(const char* name, int low, int high,
                                               std::optional<int>& value) {
    // The value is assigned before the check, so a refused number leaves the caller's optional
    // empty.
    return add(name, true, [option = std::string(name), low, high, &value](const std::string& given) {
        value = option_number(given, low, high);
        return value ? std::string()
                     : value_fault(option, given, std::to_string(low) + ".." + std::to_string(high));
    });
}

ArgumentParser::Option& ArgumentParser::number(const char* name, int low, int high, int& value) {
    // Unlike the optional overload, a refused value leaves the caller's int as it was.
    return add(name, true, [option = std::string(name), low, high, &value](const std::string& given) {
        const std::optional<int> n = option_number(given, low, high);
        if (!n)
            return value_fault(option, given, std::to_string(low) + ".." + std::to_string(high));
        value = *n;
        return std::string();
    });
}

ArgumentParser::Option& ArgumentParser::text(const char* name, std::string& value) {
    // Any text is taken, the empty string included unless not_empty() was set, so this callback
    // never refuses.
    return add(name, true, [&value](const std::string& given) {
        value = given;
        return std::string();
    });
}

ArgumentParser::Option& ArgumentParser::path(const char* name, std::filesystem::path& value) {
    return add(name, true, [&value](const std::string& given) {
        value = path_from_utf8(given);
        return std::string();
    });
}

ArgumentParser::Option& ArgumentParser::path(const char* name, std::optional<std::filesystem::path>& value) {
    return add(name, true, [&value](const std::string& given) {
        value = path_from_utf8(given);
        return std::string();
    });
}

// Calling this, even with an empty list, makes operand_names_ present, so arguments that are not
// options become operands instead of "unexpected argument".
void ArgumentParser::operands(std::vector<std::string> names, std::size_t optional) {
    operand_names_ = std::move(names);
    optional_operands_ = optional;
}

bool ArgumentParser::parse(const std::vector<std::string>& args) {
    // Resetting lets one parser parse again without earlier operands or given_ marks counting as
    // extras or repeats. The caller's variables are not reset.
    operands_.clear();
    for (Option& o : options_)
        o.given_ = false;
    const std::string why = fault(args);
    if (why.empty())
        return true;
    fail(why);
    return false;
}

int ArgumentParser::fail(const std::string& why) const {
    return usage_error(usage_, why);
}

std::string ArgumentParser::fault(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        Option* option = nullptr;
        for (Option& o : options_)
            if (o.name_ == a)
                option = &o;
        if (!option) {
            // A lone "-" is not treated as an option. It becomes an operand, and operand_fault
            // then refuses it as a name.
            if (a.size() > 1 && a[0] == '-')
                return "unknown option " + shown_text(a);
            if (!operand_names_)
                return "unexpected argument \"" + shown_text(a) + "\"";
            operands_.push_back(a);
            continue;
        }
        // An option without once() may be repeated: its callback runs again and the last value
        // counts.
        if (option->given_ && option->once_)
            return a + " given twice";
        option->given_ = true;
        if (!option->takes_value_) {
            // A flag's callback gets an empty string and never refuses.
            option->take_({});
            continue;
        }
        // The option is the last argument: "--svg needs a FILE", with the word from needs().
        if (i + 1 == args.size())
            return a + " needs a " + option->needs_;
        // The value is taken as it stands, even "--x". i steps past it, so the value is never read
        // as an option.
        const std::string& value = args[++i];
        if (option->empty_needs_ && value.empty())
            return a + " needs a " + (option->empty_needs_->empty() ? option->needs_ : *option->empty_needs_);
        if (option->not_an_option_ && value.starts_with("--"))
            return a + " needs a " + option->needs_;
        if (std::string refused = option->take_(value); !refused.empty())
            return refused;
    }
    // Required options are checked only after every argument has been read, so a fault in an
    // argument is reported first.
    for (const Option& o : options_)
        if (o.required_ && !o.given_)
            return o.name_ + " " + *o.required_ + " missing";
    return operand_fault();
}

std::string ArgumentParser::operand_fault() const {
    if (!operand_names_)
        return {};
    const std::vector<std::string>& names = *operand_names_;
    // The missing name is the first one left unfilled. With names DIR, read|write|diagnosis and
    // FILE, one of them optional, two operands pass (2+1 >= 3). One operand gives
    // "read|write|diagnosis missing".
    if (operands_.size() + optional_operands_ < names.size())
        return names[operands_.size()] + " missing";
    // For example, four operands against three names report the fourth one.
    if (operands_.size() > names.size())
        return "one argument too many: \"" + shown_text(operands_[names.size()]) + "\"";
    for (std::size_t i = 0; i < operands_.size(); ++i)
        if (operands_[i].empty() || operands_[i] == "-")
            return names[i] + " \"" + operands_[i] + "\" is not a name";
    return {};
}

} // namespace qx::cli
