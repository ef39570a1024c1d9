#pragma once
// Runs the actions of every node, once per frame after the scheduler's timers.
//
// Adding an action starts it on its target at once; its first step (the next frame's) applies
// update(0). Actions added while the manager is stepping wait for the next frame. Removing an
// action stops it at once, also from inside another action's step, and the manager skips it
// from then on. The manager retains each action and each target that has actions.

#include "engine/core/object.h"

#include <memory>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager : public Object {
public:
    static ActionManager* create();
    bool init() { return true; }
    ~ActionManager() override;

    // `paused` applies when the target has no actions yet; otherwise the target keeps its state.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    // The first action of the target with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, Node* target) const;
    unsigned numberOfRunningActionsInTarget(Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    // One frame of dt seconds.
    void update(float dt);

private:
    struct Slot {
        Action* action;
        // Added during the current update: first stepped on the next one.
        bool fresh;
    };
    struct Entry {
        Node* target = nullptr;
        std::vector<Slot> slots;
        bool paused = false;
    };

    Entry* findEntry(const Node* target) const;
    // Stops the action in slot `index` and empties the slot (or erases it outside an update).
    void removeSlot(Entry* entry, size_t index);
    // Drops empty slots and entries and releases what they held.
    void compact();

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Object*> m_toRelease;
    bool m_updating = false;
};

} // namespace eng
