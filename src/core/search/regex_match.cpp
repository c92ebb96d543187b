// The backtracking machine. A failure continues at the instruction index popped
// from the stack; the templates keep an index on top wherever a failure can occur.

#include <string>

#include "core/platform/ascii_case.h"
#include "core/search/regex.h"

RegexMatchContext::RegexMatchContext(uint32_t initialStackSize)
    : stack(initialStackSize < 2 ? 2 : initialStackSize) {}

namespace {

// The stack may grow to this many entries; beyond it the match fails.
constexpr size_t kMaxStack = size_t{1} << 26;

class Machine {
public:
    Machine(const std::vector<RegexInstruction>& program, std::u16string_view text,
            RegexMatchContext& ctx, uint64_t stepBudget)
        : m_program(program), m_text(text), m_ctx(ctx), m_stepBudget(stepBudget) {}

    bool Run() {
        uint32_t pc = 0;
        uint32_t pos = 0;
        for (uint64_t steps = 1;; ++steps) {
            if (steps > m_stepBudget) {
                m_ctx.gaveUp = true;
                return End(pos, false);
            }
            if (pc >= m_program.size())
                return End(pos, false);
            if (pc == 0)
                m_ctx.matchStart = pos;
            switch (Execute(pc, pos)) {
                case Step::Next:
                    break;
                case Step::Fail:
                    pc = Pop();
                    break;
                case Step::NoMatch:
                    return End(pos, false);
                case Step::Match:
                    return End(pos, true);
            }
        }
    }

private:
    // What an instruction leaves the machine to do: go on at `pc`, backtrack,
    // or end the match either way.
    enum class Step { Next, Fail, NoMatch, Match };

    static Step Unless(bool failed) { return failed ? Step::Fail : Step::Next; }
    static Step PushedOr(bool pushed) { return pushed ? Step::Next : Step::NoMatch; }

    // Runs the instruction at `pc`, moving `pc` past it (or where it jumps) and
    // `pos` over what it reads.
    Step Execute(uint32_t& pc, uint32_t& pos) {
        const auto size = static_cast<uint32_t>(m_text.size());
        const RegexInstruction ins = m_program[pc++];
        const uint32_t op = ins.operand;
        switch (ins.kind) {
            case OpNop:
                return Step::Next;
            case OpGroupOpen:
                m_ctx.groups[op].first = pos;
                return Step::Next;
            case OpGroupClose:
                m_ctx.groups[op].second = pos;
                return Step::Next;
            case OpChar:
                if (!(op == 0 ? pos == size : (pos < size && m_text[pos] == op)))
                    return Step::Fail;
                ++pos;
                return Step::Next;
            case OpAnyChar:
                if (pos >= size)
                    return Step::Fail;
                ++pos;
                return Step::Next;
            case OpInSet:
            case OpNotInSet:
                if (pos >= size || InSet(m_text[pos], pc, op) != (ins.kind == OpInSet))
                    return Step::Fail;
                ++pos;
                pc = op;
                return Step::Next;
            case OpJump:
                pc = op;
                return Step::Next;
            case OpSavePos:
                return PushedOr(Push(pos));
            case OpRestorePos:
                pos = Pop();
                return Step::Next;
            case OpCall:
                if (!Push(pc))
                    return Step::NoMatch;
                pc = op;
                return Step::Next;
            case OpReturn:
                pc = Pop();
                return Step::Next;
            case OpPushSlot:
                return PushedOr(Push(m_ctx.slotValues[op]));
            case OpPopSlot:
                m_ctx.slotValues[op] = Pop();
                return Step::Next;
            case OpSlotFromPos:
                m_ctx.slotValues[op] = pos;
                return Step::Next;
            case OpSlotFromDepth:
                m_ctx.slotValues[op] = m_ctx.top;
                return Step::Next;
            case OpPosFromSlot:
                pos = m_ctx.slotValues[op];
                return Step::Next;
            case OpDepthFromSlot:
                m_ctx.top = m_ctx.slotValues[op];
                return Step::Next;
            case OpReturnIfNoProgress:
                return Unless(pos == m_ctx.slotValues[op]);
            case OpBackRef:
                return Unless(!BackRef(op, pos));
            case OpNextStart:
                return NextStart(pc, pos);
            case OpMatch:
                return Step::Match;
            case OpPushGroup:
                return PushedOr(Push(m_ctx.groups[op].first) && Push(m_ctx.groups[op].second));
            case OpPopGroup:
                m_ctx.groups[op].second = Pop();
                m_ctx.groups[op].first = Pop();
                return Step::Next;
            default:  // OpFail, and anything a program should not hold
                return Step::NoMatch;
        }
    }

    // Whether `c` lies in one of the ranges that follow a set instruction, up
    // to `end`: pairs of instructions holding the first and last character.
    bool InSet(char16_t c, uint32_t first, uint32_t end) const {
        for (uint32_t i = first; i + 1 < end && i + 1 < m_program.size(); i += 2) {
            if (c >= m_program[i].operand && c <= m_program[i + 1].operand)
                return true;
        }
        return false;
    }

    // The whole program again from the next position of the text.
    Step NextStart(uint32_t& pc, uint32_t& pos) {
        const uint32_t start = m_ctx.matchStart;
        if (start + 1 >= m_text.size())
            return Step::NoMatch;
        pos = start + 1;
        m_ctx.top = 0;
        pc = 0;
        return Step::Next;
    }

    bool End(uint32_t pos, bool matched) {
        m_ctx.matchEnd = pos;
        return matched;
    }

    bool Push(uint32_t value) {
        const uint32_t newTop = m_ctx.top + 1;
        if (newTop >= m_ctx.stack.size()) {
            const size_t grown = 2 * (size_t{newTop} + 1);
            if (grown > kMaxStack)
                return false;
            try {
                m_ctx.stack.resize(grown);
            } catch (...) {
                return false;
            }
        }
        m_ctx.stack[newTop] = value;
        m_ctx.top = newTop;
        return true;
    }

    uint32_t Pop() { return m_ctx.top == 0 ? 0 : m_ctx.stack[m_ctx.top--]; }

    // The text at `pos` against what group `g` captured, compared as wcsncmp (or
    // _wcsnicmp) would: up to the group's length or a terminating zero.
    bool BackRef(uint32_t g, uint32_t& pos) const {
        const auto [start, end] = m_ctx.groups[g];
        const uint32_t length = end > start ? end - start : 0;
        auto at = [&](uint32_t i) -> char16_t { return i < m_text.size() ? m_text[i] : u'\0'; };
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t a = at(pos + i);
            const char16_t b = at(start + i);
            if (a != b)
                return false;
            if (a == u'\0')
                break;
        }
        pos += length;
        return true;
    }

    const std::vector<RegexInstruction>& m_program;
    std::u16string_view m_text;
    RegexMatchContext& m_ctx;
    uint64_t m_stepBudget;
};

}  // namespace

bool Regex::Match(std::u16string_view text, RegexMatchContext* context, uint32_t* endOut) const {
    if (!context || m_program.empty() || text.size() >= UINT32_MAX / 2)
        return false;
    RegexMatchContext& ctx = *context;
    std::u16string folded;
    if (!m_caseSensitive) {
        folded.assign(text);
        for (auto& c : folded)
            c = platform::AsciiLower(c);
        text = folded;  // same length: positions map back one to one
    }
    try {
        ctx.groupCount = m_groupCount;
        ctx.slotValues.assign(m_slotCount, 0);
        ctx.groups.assign(m_groupCount, {0, 0});
        ctx.top = 0;
        ctx.matchStart = ctx.matchEnd = 0;
        ctx.gaveUp = false;
    } catch (...) {
        return false;
    }
    const bool matched = Machine(m_program, text, ctx, m_stepBudget).Run();
    if (endOut)
        *endOut = ctx.matchEnd;
    return matched;
}
