#pragma once
// Writes task packs (the main file with its digests and bit orders, and numbered sub-packs
// of task records) from a text description of templates, awards and premises.
//
// The text form, one statement a line ("#" starts a comment, texts in double quotes):
//   pack key=N unread=N subpacks=N compress=0|1     header settings (defaults 0 0 1 1)
//   order <bit order> <task id>                      finished-list bit orders (default: one
//                                                    per top-level task, in file order)
//   task <id> [eager] ... end                        a template; a task inside a task is a
//                                                    sub-task
// Inside a task:
//   name "text" | text <0..14> "text"
//   field <name> <value>                             named fixed-block fields (see FieldTable)
//   u8|u16|u32|f32 <offset> <value>                  any fixed-block field
//   timespan <kind> y m d h mi wd  y m d h mi wd     start and end of an open time span
//   reqitem|givenitem|finishitem <tid> <count>       item lists (counts are set by the tool)
//   target <monster> <kills> [<item> <count>]        kill or collect targets
//   reputation <id> <mode> <min> <max> <value> <limit>
//   prereq <task> | exclude <task>                   prerequisite and exclusive tasks
//   event <0..3> <type> <count> ["desc"] | eventmode <mode>     finish-method-14 events
//   type7required <count>
//   award s|f <name>=<value>...                      success or failure award fields
//   awarditem s|f <group> <tid> <count>              candidate award items
//   talk <0..7> <talk id> "window text" [<option id> "text"]...
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TaskPackTalkWindow
{
    uint32_t id = 0;
    uint32_t parent = 0;
    std::u16string text;
    std::vector<std::pair<uint32_t, std::u16string>> options;
};

struct TaskPackTalk
{
    uint32_t id = 0;
    std::vector<TaskPackTalkWindow> windows;
};

struct TaskPackAward
{
    std::array<unsigned char, 592> fixed{};
    struct Group
    {
        uint8_t random = 0;
        std::vector<std::array<unsigned char, 53>> items;
    };
    std::vector<Group> groups;
    std::vector<std::array<unsigned char, 24>> reputations;
};

struct TaskPackTemplate
{
    uint32_t id = 0;
    bool eager = false;
    std::array<unsigned char, 2773> fixed{};
    std::u16string name;
    std::u16string texts[15];
    std::vector<std::array<unsigned char, 24>> spanStart, spanEnd;
    std::vector<std::array<unsigned char, 53>> reqItems, givenItems, finishItems;
    std::vector<std::array<unsigned char, 59>> targets;
    std::vector<std::array<unsigned char, 24>> reputations;
    std::vector<int32_t> exclusions;
    std::array<unsigned char, 1100> method14{};
    TaskPackAward awards[2];
    TaskPackTalk talks[8];
    uint32_t type7Required = 0;
    std::vector<TaskPackTemplate> children;
};

struct TaskPackDescription
{
    uint32_t key = 0;
    uint32_t unread = 0;
    uint32_t subpacks = 1;
    bool compress = true;
    bool autoOrder = true;
    std::vector<std::pair<uint16_t, uint16_t>> orders;  // (bit order, task id)
    std::vector<TaskPackTemplate> tasks;
};

// Reads the text form; false with a message naming the line on a mistake.
bool ParseTaskPackText(const std::string& text, TaskPackDescription& out, std::string& error);
// The stored record of one template with its sub-tasks.
std::vector<unsigned char> SerializeTaskRecord(const TaskPackTemplate& t);
// Writes mainPath and mainPath1 .. mainPathN.
bool WriteTaskPack(const TaskPackDescription& d, const std::string& mainPath, std::string& error);
