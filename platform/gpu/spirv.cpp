/*
 * Lists the entry points of a SPIR-V module and refuses malformed word streams. After the length
 * and magic-number checks it skips the five header words, then steps from instruction to
 * instruction by each one's word count, taken from the high 16 bits of its first word, with the
 * opcode in the low 16. Only entry-point instructions are decoded, into a stage and a name; all
 * others are skipped unread.
 */
#include "platform/gpu/spirv.h"

#include <fmt/format.h>

namespace horavanta::platform::gpu {

namespace {

constexpr std::uint32_t magic_number = 0x07230203;
constexpr std::size_t header_words = 5;
constexpr std::uint32_t op_entry_point = 15;
constexpr std::uint32_t execution_model_vertex = 0;
constexpr std::uint32_t execution_model_fragment = 4;

}

Result<std::vector<SpirvEntryPoint>> spirv_entry_points(std::span<const std::uint32_t> words)
{
    if (words.size() < header_words)
        return error("too short");
    if (words[0] != magic_number)
        return error("wrong magic number");
    std::vector<SpirvEntryPoint> entry_points;
    std::size_t at = header_words;
    while (at < words.size()) {
        const std::uint32_t word_count = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xffff;
        // A zero count would leave at unchanged and loop forever. Example: a count of 9 at word 5
        // of a 7-word span runs past the end, since 5 + 9 > 7.
        if (word_count == 0 || at + word_count > words.size())
            return error(fmt::format("broken instruction at word {}", at));
        if (opcode == op_entry_point) {
            // Four words is the least that holds the header, the execution model, the skipped word
            // before the name, and one word of name.
            if (word_count < 4)
                return error(fmt::format("broken instruction at word {}", at));
            SpirvEntryPoint entry;
            const std::uint32_t model = words[at + 1];
            entry.stage = model == execution_model_vertex ? ExecutionStage::Vertex
                : model == execution_model_fragment       ? ExecutionStage::Fragment
                                                          : ExecutionStage::Other;
            // The name is a nul-terminated string packed four bytes to a word, low byte first.
            bool terminated = false;
            for (std::size_t i = at + 3; i < at + word_count && !terminated; ++i) {
                for (int shift = 0; shift < 32; shift += 8) {
                    const char c = static_cast<char>((words[i] >> shift) & 0xff);
                    if (c == '\0') {
                        terminated = true;
                        break;
                    }
                    entry.name.push_back(c);
                }
            }
            if (!terminated)
                return error(fmt::format("broken instruction at word {}", at));
            entry_points.push_back(std::move(entry));
        }
        at += word_count;
    }
    return entry_points;
}

}
