/*
 * Keeps each message map as two id-keyed tables, and the router as an ordered list of target
 * pointers searched front to back. QueryState and OnCommand both walk that chain, and OnCommand
 * checks the state again before running a handler.
 */
#include "platform/command_routing.h"

MessageMap& MessageMap::OnCommand(unsigned id, Handler handler) {
    m_handlers[id] = std::move(handler);
    return *this;
}

MessageMap& MessageMap::OnUpdateCommand(unsigned id, UpdateHandler handler) {
    m_updateHandlers[id] = std::move(handler);
    return *this;
}

const MessageMap::Handler* MessageMap::FindHandler(unsigned id) const {
    const auto found = m_handlers.find(id);
    return found == m_handlers.end() ? nullptr : &found->second;
}

const MessageMap::UpdateHandler* MessageMap::FindUpdateHandler(unsigned id) const {
    const auto found = m_updateHandlers.find(id);
    return found == m_updateHandlers.end() ? nullptr : &found->second;
}

void CommandRouter::AddTarget(const CommandTarget& target) {
    m_targets.push_back(&target);
}

// For example, with the view added before the document, an update handler on the view decides the
// state even when only the document has the command handler.
CommandState CommandRouter::QueryState(unsigned id) const {
    CommandState state;
    for (const CommandTarget* target : m_targets) {
        if (const auto* update = target->map.FindUpdateHandler(id)) {
            (*update)(state);
            return state;
        }
    }
    // With no update handler anywhere, the command is enabled only if some target has a handler
    // for it.
    state.enabled = FindTarget(id) != nullptr;
    return state;
}

const CommandTarget* CommandRouter::OnCommand(unsigned id) const {
    const CommandTarget* target = FindTarget(id);
    // Even a handled command is dropped when its state says disabled. Because FindTarget returned
    // this target, the lookup below always finds a handler.
    if (target == nullptr || !QueryState(id).enabled) {
        return nullptr;
    }
    (*target->map.FindHandler(id))();
    return target;
}

const CommandTarget* CommandRouter::FindTarget(unsigned id) const {
    for (const CommandTarget* target : m_targets) {
        if (target->map.FindHandler(id) != nullptr) {
            return target;
        }
    }
    return nullptr;
}
