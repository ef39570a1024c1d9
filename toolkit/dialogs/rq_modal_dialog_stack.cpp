// RQModalDialog: the stack of open dialogs and the back key.
#include "toolkit/dialogs/rq_modal_dialog.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"

eng::Array* RQModalDialog::s_modalDialogArray = nullptr;
int64_t RQModalDialog::s_keyBackClickedTime = 0;

bool RQModalDialog::hasDialogShowing() {
    return s_modalDialogArray && s_modalDialogArray->count() > 0;
}

void RQModalDialog::clearModalDialogArray() {
    if (s_modalDialogArray) {
        s_modalDialogArray->removeAllObjects();
    }
}

void RQModalDialog::addModalDialogToArray(RQModalDialog* dialog) {
    if (!s_modalDialogArray) {
        s_modalDialogArray = eng::Array::create();
        s_modalDialogArray->retain();
    }
    // Retained across the move to the top, in case the stack holds the only reference.
    dialog->retain();
    s_modalDialogArray->removeObject(dialog);
    s_modalDialogArray->addObject(dialog);
    dialog->release();
    s_keyBackClickedTime = TZUtils::millisecond();
}

void RQModalDialog::removeModalDialogFromArray(RQModalDialog* dialog) {
    if (s_modalDialogArray) {
        s_modalDialogArray->removeObject(dialog);
    }
}

void RQModalDialog::keyBackClicked() {
    if (!hasDialogShowing()) {
        return;
    }
    const int64_t now = TZUtils::millisecond();
    // One press reaches every dialog in the scene: only the first receiver acts on it.
    if (now - s_keyBackClickedTime < kBackKeyGuardMs) {
        return;
    }
    auto* top = static_cast<RQModalDialog*>(s_modalDialogArray->lastObject());
    // Closing takes it out of the stack, which may hold its last reference.
    top->retain();
    if (!(top->m_onBackKey && top->m_onBackKey())) {
        top->doEventOutsideClicked(nullptr);
    }
    s_keyBackClickedTime = now;
    top->release();
}

void RQModalDialog::onExit() {
    removeModalDialogFromArray(this);
    TZLayer::onExit();
}
