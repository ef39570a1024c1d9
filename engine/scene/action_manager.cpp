/*
 * Steps the running actions of each node once per update and keeps both alive meanwhile: a slot
 * holds a retain on its action, and an entry one on its target. Actions can add, remove or pause
 * others while they are being stepped, so removal only empties the slot and queues the action;
 * compact later drops empty slots and entries and does the releases. During an update that waits
 * for its end, and outside one the removing method calls compact itself.
 */
#include "engine/scene/action_manager.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/action.h"
#include "engine/scene/node.h"

#include <algorithm>

namespace eng {

ActionManager* ActionManager::create() {
    return eng::create<ActionManager>();
}

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    ENG_ASSERT_MAIN_THREAD();
    if (!action || !target) {
        log("ActionManager::addAction: null action or target");
        return;
    }
    for (const auto& entry : m_entries) {
        // Searches every target, because an action holds the state of a single run and cannot
        // serve two nodes at once.
        for (const Slot& slot : entry->slots) {
            if (slot.action == action) {
                log("ActionManager::addAction: the action is already running");
                return;
            }
        }
    }
    Entry* entry = findEntry(target);
    if (!entry) {
        auto created = std::make_unique<Entry>();
        created->target = target;
        // The argument counts only when the target gets a new entry; a target that already has one
        // keeps its present state.
        created->paused = paused;
        target->retain();
        entry = created.get();
        m_entries.push_back(std::move(created));
    }
    action->retain();
    // Stored before the start, so code run by startWithTarget can already find or remove the
    // action. The fresh mark keeps an action added during an update from being stepped until the
    // next one.
    entry->slots.push_back({action, m_updating});
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    ENG_ASSERT_MAIN_THREAD();
    if (!action) {
        return;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry* entry = m_entries[i].get();
        for (size_t j = 0; j < entry->slots.size(); ++j) {
            if (entry->slots[j].action == action) {
                removeSlot(entry, j);
                if (!m_updating) {
                    compact();
                }
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    ENG_ASSERT_MAIN_THREAD();
    // Removes one action, the earliest added with that tag; others with the same tag keep running.
    if (Action* action = getActionByTag(tag, target)) {
        removeAction(action);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    ENG_ASSERT_MAIN_THREAD();
    Entry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    for (size_t j = 0; j < entry->slots.size(); ++j) {
        if (entry->slots[j].action) {
            removeSlot(entry, j);
        }
    }
    if (!m_updating) {
        compact();
    }
}

void ActionManager::removeAllActions() {
    ENG_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry* entry = m_entries[i].get();
        for (size_t j = 0; j < entry->slots.size(); ++j) {
            if (entry->slots[j].action) {
                removeSlot(entry, j);
            }
        }
    }
    if (!m_updating) {
        compact();
    }
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    if (const Entry* entry = findEntry(target)) {
        for (const Slot& slot : entry->slots) {
            if (slot.action && slot.action->getTag() == tag) {
                return slot.action;
            }
        }
    }
    return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(Node* target) const {
    const Entry* entry = findEntry(target);
    if (!entry) {
        return 0;
    }
    // Emptied slots awaiting compact are left out, but the actions of a paused target count.
    return static_cast<unsigned>(std::count_if(entry->slots.begin(), entry->slots.end(),
                                               [](const Slot& slot) { return slot.action; }));
}

void ActionManager::pauseTarget(Node* target) {
    ENG_ASSERT_MAIN_THREAD();
    // Without an entry nothing is remembered: a later addAction goes by its own paused argument.
    if (Entry* entry = findEntry(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (Entry* entry = findEntry(target)) {
        entry->paused = false;
    }
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Entry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::update(float dt) {
    ENG_ASSERT_MAIN_THREAD();
    m_updating = true;
    // Entries and slots added during the update lie past the counts read here, or are fresh.
    const size_t entryCount = m_entries.size();
    for (size_t i = 0; i < entryCount; ++i) {
        Entry* entry = m_entries[i].get();
        // paused is tested before each step, so an action that pauses its own target holds back
        // the rest of the list at once.
        for (size_t j = 0; j < entry->slots.size() && !entry->paused; ++j) {
            // A copy, since the step may add actions and move the slots in memory. The action
            // pointer stays valid after a removal, because its release waits for compact.
            const Slot slot = entry->slots[j];
            if (!slot.action || slot.fresh) {
                continue;
            }
            slot.action->step(dt);
            // The step may have removed the action (a RemoveSelf cleaning its own node up).
            if (entry->slots[j].action == slot.action && slot.action->isDone()) {
                removeSlot(entry, j);
            }
        }
    }
    m_updating = false;
    for (auto& entry : m_entries) {
        for (Slot& slot : entry->slots) {
            slot.fresh = false;
        }
    }
    compact();
}

ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    for (const auto& entry : m_entries) {
        if (entry->target == target) {
            return entry.get();
        }
    }
    return nullptr;
}

void ActionManager::removeSlot(Entry* entry, size_t index) {
    Action* action = entry->slots[index].action;
    // Emptied before stop, so a removal made from within stop does not find the action and stop it
    // twice.
    entry->slots[index].action = nullptr;
    m_toRelease.push_back(action);
    action->stop();
}

void ActionManager::compact() {
    for (size_t i = 0; i < m_entries.size();) {
        Entry* entry = m_entries[i].get();
        auto& slots = entry->slots;
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [](const Slot& slot) { return !slot.action; }),
                    slots.end());
        if (slots.empty()) {
            m_toRelease.push_back(entry->target);
            m_entries.erase(m_entries.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Releasing may run destructors that come back here; they see a consistent manager.
    std::vector<Object*> released;
    // Swapped into a local list, so a compact run from one of these releases starts with an empty
    // queue and releases nothing twice.
    released.swap(m_toRelease);
    for (Object* object : released) {
        object->release();
    }
}

} // namespace eng
