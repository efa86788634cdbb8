#pragma once

#include <span>

class QWidget;

namespace crivex {

// One enabling rule of the questionnaire: while the trigger (a yes/no list or a check box) gives
// the enabling answer, its targets are enabled, otherwise disabled. A target that is a group
// disables everything inside it whatever the rules of those controls say; that is Qt's own
// parent-child enabling, so the controls inside keep their own state for when the group comes
// back. Disabling never clears a control.
struct EnablingRule {
    const char *trigger;
    const char16_t *enablingItem; // a list's item that enables; nullptr: the box ticked
    const char *targets[4];       // object names; unused places are nullptr
};

std::span<const EnablingRule> SupervisionEnablingRules();

// Applies every rule to the controls found by name under window.
void ApplyEnablingRules(QWidget &window);

} // namespace crivex
