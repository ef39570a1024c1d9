#pragma once
// Shared pieces of the replay data tests: records and files made from bytes, this side's table
// of the record fields, and the independent Python reader and writer
// (coloring/tests/replay_format.py).

#include "coloring/saving/replay_data.h"
#include "coloring/saving/replay_fields.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace replaytest {

inline std::string formatScript() {
    return hltest::sourceDir() + "/coloring/tests/replay_format.py";
}

// Runs the Python module with a command and its arguments.
inline hltest::CommandResult runFormat(const std::vector<std::string>& args) {
    std::string command =
        hltest::shellQuote(HUELINE_PYTHON) + " " + hltest::shellQuote(formatScript());
    for (const std::string& arg : args) {
        command += " " + hltest::shellQuote(arg);
    }
    return hltest::runCommand(command);
}

// The Python reader finds exactly these records (a JSON list, head first) in the list, written
// to `file`.
inline void expectDecodedRecords(const ReplayData& list, const std::string& file,
                                 const std::string& json) {
    ASSERT_TRUE(list.writeToFile(file, false));
    const hltest::CommandResult result = runFormat({"expect", file, json});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// A new[]-allocated record of the command, its other bytes given in order after the command
// byte and the rest zero.
inline unsigned char* record(int cmd, std::vector<unsigned char> bytes = {}) {
    unsigned char* made = ReplayData::newCmd(cmd);
    for (size_t i = 0; i < bytes.size(); ++i) {
        made[i + 1] = bytes[i];
    }
    return made;
}

// The commands of the list in order, head included.
inline std::vector<int> commands(const ReplayData& list) {
    std::vector<int> found;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        found.push_back(ReplayData::parseCommandNo(node));
    }
    return found;
}

// The bytes of a head record with the given facts.
inline std::string headBytes(int dataVersion = 216, unsigned char undoDepth = 3) {
    std::string head(16, '\0');
    head[1] = 'Z';
    head[2] = 'M';
    head[3] = '5';
    head[4] = static_cast<char>(dataVersion & 0xff);
    head[5] = static_cast<char>(dataVersion >> 8);
    head[9] = static_cast<char>(undoDepth);
    return head;
}

// The field kinds of this side's layout table.
enum class Kind { U8, I16, I32, F32 };

struct Field {
    int offset;
    Kind kind;
    // The bits of a u8 the format defines (bit fields leave some undefined).
    unsigned char mask = 0xff;
};

// Every field of every command as the format's layouts give them; a parameter block is a run
// of bytes. Written from the format's tables, apart from the Python module's.
inline std::vector<Field> fieldsOf(int cmd) {
    using K = Kind;
    auto bytes = [](int from, int to) {
        std::vector<Field> run;
        for (int at = from; at <= to; ++at) {
            run.push_back({at, K::U8});
        }
        return run;
    };
    auto join = [](std::vector<Field> a, const std::vector<Field>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Field> status124 =
        join(bytes(1, 12),
             {{16, K::F32}, {20, K::U8}, {21, K::U8}, {22, K::U8}, {23, K::U8}, {24, K::U8}});
    const std::vector<Field> transform129 = join({{2, K::U8},
                                                  {3, K::U8},
                                                  {4, K::F32},
                                                  {8, K::F32},
                                                  {12, K::F32},
                                                  {16, K::F32},
                                                  {20, K::F32},
                                                  {24, K::F32}},
                                                 bytes(28, 29));
    const std::vector<Field> sticker = {{1, K::U8},  {2, K::U8},   {4, K::I16}, {6, K::I16},
                                        {8, K::F32}, {12, K::F32}, {16, K::U8}};
    const std::vector<Field> touch = {{2, K::I16}, {4, K::I16}, {8, K::I32}};
    switch (cmd) {
    case 0:
        return {{4, K::I16}, {8, K::U8}, {9, K::U8}, {10, K::U8}, {11, K::U8}, {12, K::I32}};
    case 2:
        return status124;
    case 3:
    case 4:
    case 5:
    case 13:
        return {{2, K::I16}, {4, K::I16}};
    case 14:
    case 15:
    case 16:
        return sticker;
    case 17:
    case 25:
    case 26:
    case 27:
    case 40:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 81:
        return bytes(1, 2);
    case 18:
        return bytes(1, 6);
    case 21:
    case 24:
    case 30:
    case 41:
    case 44:
    case 55:
    case 56:
    case 63:
    case 77:
    case 82:
    case 83:
        return bytes(1, 1);
    case 22:
        return {{2, K::I16}, {4, K::I16}, {8, K::F32}, {12, K::F32}, {16, K::F32}, {20, K::F32}};
    case 45:
        return transform129;
    case 52:
        return {{4, K::I32}, {8, K::I32}};
    case 53:
        return join({{1, K::U8}}, bytes(4, 19));
    case 54:
        return {{4, K::I16}, {6, K::U8}, {7, K::U8}, {8, K::I16}};
    case 57:
        return join(status124, {{25, K::U8}, {26, K::U8, 0x3f}, {27, K::U8, 0x3f}});
    case 58:
        return {{2, K::I16}, {4, K::I16}, {6, K::U8}, {7, K::U8}};
    case 60:
    case 61:
    case 62:
    case 64:
    case 65:
        return touch;
    case 67:
        return join(transform129, {{30, K::U8}, {31, K::U8}, {32, K::F32}});
    case 69:
        return join(join({{1, K::U8}}, bytes(4, 23)), {{24, K::U8}});
    case 79:
        return {{4, K::F32},  {8, K::F32},  {12, K::F32}, {16, K::F32},
                {20, K::F32}, {24, K::F32}, {28, K::F32}, {32, K::F32}};
    case 80:
        return {{2, K::I16}, {4, K::F32}, {8, K::F32}};
    default:
        return {};
    }
}

// The distinctive sample values, by the rule both sides share: a field's value follows from
// its command, offset and kind.
inline unsigned char sampleU8(int cmd, int offset) {
    return static_cast<unsigned char>((cmd * 3 + offset * 11 + 1) % 256);
}
inline int16_t sampleI16(int cmd, int offset) {
    return static_cast<int16_t>(-(cmd * 100 + offset));
}
inline int32_t sampleI32(int cmd, int offset) {
    return -(cmd * 100000 + offset * 1000 + 7);
}
inline float sampleF32(int cmd, int offset) {
    return static_cast<float>(cmd) + static_cast<float>(offset) / 8.0f + 0.5f;
}

// A new[]-allocated sample record of the command (a head keeps its "ZM5").
inline unsigned char* sampleRecord(int cmd) {
    unsigned char* made = ReplayData::newCmd(cmd);
    for (const Field& field : fieldsOf(cmd)) {
        unsigned char* at = made + field.offset;
        switch (field.kind) {
        case Kind::U8:
            *at = sampleU8(cmd, field.offset) & field.mask;
            break;
        case Kind::I16:
            setBytesInt16Value(at, sampleI16(cmd, field.offset));
            break;
        case Kind::I32:
            setBytesInt32Value(at, sampleI32(cmd, field.offset));
            break;
        case Kind::F32:
            setBytesFloatValue(at, sampleF32(cmd, field.offset));
            break;
        }
    }
    if (cmd == ReplayCmdHead) {
        made[1] = 'Z';
        made[2] = 'M';
        made[3] = '5';
    }
    return made;
}

// Every field of a record that differs from the command's sample, one text each.
inline std::vector<std::string> sampleDifferences(const unsigned char* got) {
    const int cmd = got[0];
    std::vector<std::string> differences;
    auto differs = [&](const Field& field, const std::string& value, const std::string& want) {
        if (value != want) {
            differences.push_back("command " + std::to_string(cmd) + " byte " +
                                  std::to_string(field.offset) + ": " + value + ", expected " +
                                  want);
        }
    };
    for (const Field& field : fieldsOf(cmd)) {
        const unsigned char* at = got + field.offset;
        switch (field.kind) {
        case Kind::U8:
            differs(field, std::to_string(*at),
                    std::to_string(sampleU8(cmd, field.offset) & field.mask));
            break;
        case Kind::I16:
            differs(field, std::to_string(getBytesInt16Value(at)),
                    std::to_string(sampleI16(cmd, field.offset)));
            break;
        case Kind::I32:
            differs(field, std::to_string(getBytesInt32Value(at)),
                    std::to_string(sampleI32(cmd, field.offset)));
            break;
        case Kind::F32:
            differs(field, std::to_string(getBytesFloatValue(at)),
                    std::to_string(sampleF32(cmd, field.offset)));
            break;
        }
    }
    return differences;
}

// A record for the list as the recorder makes it: from the list's pool for a pooled command,
// else new; its command byte set.
inline unsigned char* takeRecord(ReplayData& list, int cmd) {
    if (!isPooledReplayCmd(cmd)) {
        return ReplayData::newCmd(cmd);
    }
    unsigned char* pooled = cmd == ReplayCmdPauseDrawing       ? list.getOnePauseDrawingCmd()
                            : cmd == ReplayCmdCurrentStatusNew ? list.getOneCurrentStatusNewCmd()
                                                               : list.getOneTouchNewCmd();
    pooled[0] = static_cast<unsigned char>(cmd);
    return pooled;
}

// Appends the commands' sample records.
inline void addSamples(ReplayData& list, const std::vector<int>& cmds) {
    for (int cmd : cmds) {
        unsigned char* sample = sampleRecord(cmd);
        unsigned char* made = takeRecord(list, cmd);
        std::copy(sample, sample + replayCmdSize(cmd), made);
        delete[] sample;
        list.addNewCmd(made);
    }
}

} // namespace replaytest
