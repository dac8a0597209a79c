#pragma once
// The arguments of one verb of qxcfg: its options, declared before parsing, and its operands.
//
// The arguments are read in order. One that names a declared option is that option, and for an option
// with a value the argument after it is its value, taken as it stands (even when it looks like an
// option); any other argument of two or more characters starting with '-' is an unknown option; the
// rest are operands. The first fault met ends the reading with a usage error ("qxcfg VERB: WHY", the
// verb's synopsis and where its whole usage is; exit code 2):
//   - "unknown option --x";
//   - "--opt needs a value" (or the option's own word, "--svg needs a FILE") when no value follows,
//     or the option's refusal of its value ("--timeout-ms 0: must be 1..600000");
//   - "--opt given twice" for an option taken once (others may be repeated: the last one counts);
//   - for a verb that takes no operands, "unexpected argument \"x\"".
// Once every argument is read: "--opt META missing" for a required option not given, then for the
// operands "NAME missing", "one argument too many: \"x\"" and "NAME \"-\" is not a name" (an operand
// that is empty or "-").
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx::cli {

// "--timeout-ms 0: must be 1..600000": `option` given `value`, and what it takes.
std::string value_fault(const std::string& option, const std::string& value, const std::string& takes);

// "a, b or c".
std::string word_choice(const std::vector<std::string>& words);

class ArgumentParser {
public:
    // A declared option; its setters say how it may be given.
    class Option {
    public:
        // The word of "--opt needs a WORD" when no value follows ("value" unless set).
        Option& needs(std::string word);
        // An empty value is no value: "--opt needs a WORD", with `word` or else the word of needs().
        Option& not_empty(std::string word = {});
        // Nor is a value starting with "--" one.
        Option& not_an_option();
        // Given at most once.
        Option& once();
        // Must be given: "--opt META missing".
        Option& required(std::string meta);

    private:
        friend class ArgumentParser;
        std::string name_;
        bool takes_value_ = false;
        // Keeps the value (a flag gets none); the fault when it is refused, else empty.
        std::function<std::string(const std::string& value)> take_;
        std::string needs_ = "value";
        std::optional<std::string> empty_needs_;
        bool not_an_option_ = false;
        bool once_ = false;
        std::optional<std::string> required_;
        bool given_ = false;
    };

    // `usage` is the verb's usage text ("qxcfg VERB ..."), for the usage error.
    explicit ArgumentParser(const char* usage) : usage_(usage) {}

    // An option without a value that sets `on`.
    Option& flag(const char* name, bool& on);
    // A whole decimal number in low..high.
    Option& number(const char* name, int low, int high, int& value);
    Option& number(const char* name, int low, int high, std::optional<int>& value);
    // One of `words`, each standing for its value: "--opt x: must be a, b or c".
    template <class T> Option& word(const char* name, std::vector<std::pair<std::string, T>> words, T& value);
    Option& text(const char* name, std::string& value);
    Option& path(const char* name, std::filesystem::path& value);
    Option& path(const char* name, std::optional<std::filesystem::path>& value);

    // The verb's operands, by the names its usage gives them ("DIR", "FILE"); the last `optional` of
    // them may be left out. A verb that does not call this takes none.
    void operands(std::vector<std::string> names, std::size_t optional = 0);

    // Reads `args`; false after printing the usage error of the first fault.
    bool parse(const std::vector<std::string>& args);

    // The operands given, after a parse that succeeded.
    const std::string& operand(std::size_t index) const { return operands_.at(index); }
    std::size_t operand_count() const { return operands_.size(); }

    // A usage error of the verb found after parsing ("\"x\": the list is read, write or diagnosis"),
    // printed; returns the exit code for usage errors.
    int fail(const std::string& why) const;

private:
    Option& add(const char* name, bool takes_value, std::function<std::string(const std::string&)> take);
    // The first fault of `args`, or empty.
    std::string fault(const std::vector<std::string>& args);
    std::string operand_fault() const;

    const char* usage_;
    std::deque<Option> options_;
    std::optional<std::vector<std::string>> operand_names_;
    std::size_t optional_operands_ = 0;
    std::vector<std::string> operands_;
};

template <class T>
ArgumentParser::Option& ArgumentParser::word(const char* name, std::vector<std::pair<std::string, T>> words,
                                             T& value) {
    std::vector<std::string> names;
    for (const auto& w : words)
        names.push_back(w.first);
    return add(name, true,
               [option = std::string(name), words = std::move(words), takes = word_choice(names),
                &value](const std::string& given) -> std::string {
                   for (const auto& [w, meaning] : words) {
                       if (given == w) {
                           value = meaning;
                           return {};
                       }
                   }
                   return value_fault(option, given, takes);
               });
}

} // namespace qx::cli
