#include "text/CellRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QChar>
#include <QRegularExpression>

#include <iterator>
#include <new>
#include <vector>

struct CellRegex::Code {
    pcre2_code* code = nullptr;
    int groups = 0;
    ~Code() { pcre2_code_free(code); }
};

namespace {
// Called before every item the engine tries: counts the step, and ends the
// match once the cell's budget is spent.
int countStep(pcre2_callout_block*, void* steps)
{
    return ++*static_cast<long*>(steps) > CellRegex::StepBudget ? PCRE2_ERROR_CALLOUT : 0;
}
} // namespace

struct CellRegex::Scratch {
    long steps = 0; // spent on the cell being searched
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;

    explicit Scratch(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)), context(pcre2_match_context_create(nullptr))
    {
        if (!data || !context) {
            release();
            throw std::bad_alloc();
        }
        pcre2_set_match_limit(context, MatchLimit);
        pcre2_set_depth_limit(context, DepthLimit);
        pcre2_set_heap_limit(context, HeapLimitKiB);
        pcre2_set_callout(context, countStep, &steps);
    }
    ~Scratch() { release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The machine code ran out of its stack on the thread's own: it gets
    // one of its own, as large as QRegularExpression gives it, made only
    // then, so that a copy kept for redoing a Replace All holds little.
    bool growJitStack()
    {
        if (jitStack)
            return false;
        jitStack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
        if (!jitStack)
            return false;
        pcre2_jit_stack_assign(context, nullptr, jitStack);
        return true;
    }

    void release()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        if (jitStack)
            pcre2_jit_stack_free(jitStack);
    }
};

CellRegex::CellRegex(const QString& pattern, bool caseInsensitive, bool anchored)
{
    const QString whole = anchored ? QRegularExpression::anchoredPattern(pattern) : pattern;
    // The callouts count the steps; they change no match (they only keep
    // the engine from making repeats possessive on its own, a speed-up).
    std::uint32_t options = PCRE2_UTF | PCRE2_AUTO_CALLOUT;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(whole.utf16()), static_cast<PCRE2_SIZE>(whole.size()),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        const int length = pcre2_get_error_message(errorCode, message, std::size(message));
        error_ = length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(message), length)
                            : QStringLiteral("error %1").arg(errorCode);
        return;
    }
    // Compiled to machine code where the system allows, as QRegularExpression
    // does; the budget holds for both ways of matching.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto compiled = std::make_shared<Code>();
    compiled->code = code;
    std::uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    compiled->groups = static_cast<int>(groups);
    code_ = std::move(compiled);
    scratch_ = std::make_unique<Scratch>(code_->code);
}

CellRegex::CellRegex(const CellRegex& other) : code_(other.code_), error_(other.error_)
{
    if (code_)
        scratch_ = std::make_unique<Scratch>(code_->code);
}

CellRegex& CellRegex::operator=(const CellRegex& other)
{
    if (this != &other) {
        CellRegex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CellRegex::CellRegex() = default;
CellRegex::CellRegex(CellRegex&&) noexcept = default;
CellRegex& CellRegex::operator=(CellRegex&&) noexcept = default;
CellRegex::~CellRegex() = default;

bool CellRegex::attempt(QStringView text, qsizetype offset, std::uint32_t options)
{
    if (offset > text.size())
        return false;
    auto* subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const auto length = static_cast<PCRE2_SIZE>(text.size());
    // An attempt that ran out of stack decided nothing: the one made again
    // spends from the same budget.
    const long stepsBefore = scratch_->steps;
    int result = pcre2_match(code_->code, subject, length, static_cast<PCRE2_SIZE>(offset), options,
                             scratch_->data, scratch_->context);
    if (result == PCRE2_ERROR_JIT_STACKLIMIT && scratch_->growJitStack()) {
        scratch_->steps = stepsBefore;
        result = pcre2_match(code_->code, subject, length, static_cast<PCRE2_SIZE>(offset), options,
                             scratch_->data, scratch_->context);
    }
    // The machine code's stack is bounded on its own; the interpreter, which
    // keeps its backtracking on the heap, may still decide within the budget.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
        scratch_->steps = stepsBefore;
        result = pcre2_match(code_->code, subject, length, static_cast<PCRE2_SIZE>(offset),
                             options | PCRE2_NO_JIT, scratch_->data, scratch_->context);
    }
    if (result >= 0)
        return true;
    switch (result) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
    case PCRE2_ERROR_CALLOUT:
        throw ExpressionTooComplex{};
    default:
        // No match, or a text that is not valid UTF-16, which
        // QRegularExpression does not match either.
        return false;
    }
}

void CellRegex::startCell() { scratch_->steps = 0; }

std::optional<CellRegex::Match> CellRegex::firstIn(QStringView text)
{
    if (!isValid())
        return std::nullopt;
    startCell();
    if (!attempt(text, 0, 0))
        return std::nullopt;
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(scratch_->data);
    return Match{static_cast<qsizetype>(bounds[0]), static_cast<qsizetype>(bounds[1] - bounds[0])};
}

std::optional<QString> CellRegex::replaced(QStringView text, const QString& replacement)
{
    if (!isValid())
        return std::nullopt;
    // Where the replacement names a group: \1 to \9, or two digits when that
    // group exists too; a number of no group stays as it is written.
    struct GroupReference {
        qsizetype at;
        qsizetype length;
        int group;
    };
    std::vector<GroupReference> references;
    const int groups = code_->groups;
    for (qsizetype i = 0; i + 1 < replacement.size(); ++i) {
        if (replacement[i] != u'\\')
            continue;
        int group = replacement[i + 1].digitValue();
        if (group <= 0 || group > groups)
            continue;
        GroupReference reference{i, 2, group};
        if (i + 2 < replacement.size()) {
            const int second = replacement[i + 2].digitValue();
            if (second != -1 && group * 10 + second <= groups) {
                reference.group = group * 10 + second;
                ++reference.length;
            }
        }
        references.push_back(reference);
    }

    startCell();
    // Every match in turn; after an empty one the next may not be empty at
    // the same place, else the search moves on by one character.
    QString result;
    bool found = false;
    qsizetype copied = 0; // the text up to here is in the result
    qsizetype offset = 0;
    bool lastEmpty = false;
    for (;;) {
        bool matched;
        if (lastEmpty) {
            matched = attempt(text, offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
            if (!matched) {
                ++offset;
                if (offset < text.size() && QChar::isLowSurrogate(text[offset].unicode()))
                    ++offset;
                matched = attempt(text, offset, 0);
            }
        } else {
            matched = attempt(text, offset, 0);
        }
        if (!matched)
            break;
        found = true;
        const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(scratch_->data);
        const auto start = static_cast<qsizetype>(bounds[0]);
        const auto end = static_cast<qsizetype>(bounds[1]);
        result += text.mid(copied, start - copied);
        qsizetype from = 0;
        for (const GroupReference& reference : references) {
            result += QStringView(replacement).mid(from, reference.at - from);
            const PCRE2_SIZE groupStart = bounds[2 * reference.group];
            const PCRE2_SIZE groupEnd = bounds[2 * reference.group + 1];
            if (groupStart != PCRE2_UNSET && groupEnd > groupStart)
                result += text.mid(static_cast<qsizetype>(groupStart), static_cast<qsizetype>(groupEnd - groupStart));
            from = reference.at + reference.length;
        }
        result += QStringView(replacement).mid(from);
        copied = end;
        offset = end;
        lastEmpty = start == end;
    }
    if (!found)
        return std::nullopt;
    result += text.mid(copied);
    return result;
}
