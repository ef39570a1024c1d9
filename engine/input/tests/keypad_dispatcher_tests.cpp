/*
 * Sends keys through a real keypad dispatcher to probes that write each callback into one shared
 * journal, then compares the journal with the expected lines. A test registers the fixture's
 * probes, dispatches a key and calls take(), which also empties the journal so the next comparison
 * starts from nothing. The cases cover calling order, repeated registration and callbacks that
 * change the registrations while a key is being delivered.
 */
#include "engine/core/autorelease_pool.h"
#include "engine/input/keypad_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class KeyProbe : public eng::KeypadDelegate {
public:
    KeyProbe(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}

    std::function<void()> onBack;

    void keyBackClicked() override {
        m_journal.push_back(m_name + " back");
        // The journal line is already written here, so a callback that removes its own probe still
        // leaves a record of the call.
        if (onBack) {
            onBack();
        }
    }
    void keyMenuClicked() override { m_journal.push_back(m_name + " menu"); }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

class Keypad : public ::testing::Test {
protected:
    // This retain is paired with the release in the destructor and holds the dispatcher for the
    // whole test.
    Keypad() : m_dispatcher(eng::KeypadDispatcher::create()) { m_dispatcher->retain(); }
    ~Keypad() override {
        m_dispatcher->release();
        eng::PoolManager::getInstance()->drainCurrent();
    }

    std::vector<std::string> take() {
        std::vector<std::string> lines;
        lines.swap(m_journal);
        return lines;
    }

    eng::KeypadDispatcher* m_dispatcher;
    std::vector<std::string> m_journal;
    // The probes keep a reference to m_journal, so they are declared after it and destroyed before
    // it.
    KeyProbe m_toolbar{"toolbar", m_journal};
    KeyProbe m_dialog{"dialog", m_journal};
    KeyProbe m_inner{"inner", m_journal};
};

TEST_F(Keypad, EveryDelegateInRegistrationOrder) {
    EXPECT_FALSE(m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK));
    m_dispatcher->addDelegate(&m_toolbar);
    m_dispatcher->addDelegate(&m_dialog);
    m_dispatcher->addDelegate(&m_inner);
    // A repeated registration adds no second call and does not move the toolbar: it is still
    // called once, and first.
    m_dispatcher->addDelegate(&m_toolbar);
    EXPECT_TRUE(m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK));
    EXPECT_TRUE(m_dispatcher->dispatchKeypadMSG(eng::kTypeMenuClicked));
    EXPECT_EQ(take(), (std::vector<std::string>{"toolbar back", "dialog back", "inner back",
                                                "toolbar menu", "dialog menu", "inner menu"}));
    // Removing and adding again is a new registration, so it goes last.
    m_dispatcher->removeDelegate(&m_toolbar);
    m_dispatcher->addDelegate(&m_toolbar);
    m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(take(), (std::vector<std::string>{"dialog back", "inner back", "toolbar back"}));
}

TEST_F(Keypad, ChangesDuringDispatchAreDeferred) {
    KeyProbe newcomer{"newcomer", m_journal};
    // The dialog closes on back: it leaves with its inner dialog and opens another one.
    m_dialog.onBack = [&] {
        m_dispatcher->removeDelegate(&m_dialog);
        // The inner dialog has not had its turn yet, so this removal must silence it within the
        // running dispatch, while newcomer waits for the next key.
        m_dispatcher->removeDelegate(&m_inner);
        m_dispatcher->addDelegate(&newcomer);
    };
    m_dispatcher->addDelegate(&m_toolbar);
    m_dispatcher->addDelegate(&m_dialog);
    m_dispatcher->addDelegate(&m_inner);
    m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(take(), (std::vector<std::string>{"toolbar back", "dialog back"}));
    m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(take(), (std::vector<std::string>{"toolbar back", "newcomer back"}));
}

TEST_F(Keypad, RemoveAllDuringDispatch) {
    m_toolbar.onBack = [&] { m_dispatcher->removeAllDelegates(); };
    m_dispatcher->addDelegate(&m_toolbar);
    m_dispatcher->addDelegate(&m_dialog);
    m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(take(), (std::vector<std::string>{"toolbar back"}));
    // The list is empty now, so the key finds nobody and the result is false.
    EXPECT_FALSE(m_dispatcher->dispatchKeypadMSG(eng::KeypadDispatcher::BACK));
}

} // namespace
