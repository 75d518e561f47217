#pragma once
// Command routing: every user action other than typing and dropping files reaches the program
// as a numbered command, from a menu item, a toolbar button or an accelerator key.
//
// Each command target (the view, the document, the frame, the application) has a message map
// that binds command ids to handlers, and optionally to update handlers that enable, disable
// and check the command's items. A router chains the targets in a fixed order; a command goes
// to the first target whose map has a handler for it, and its state comes from the first update
// handler along the same chain. The window side asks for the states when a menu opens and
// while the program is idle, and hands every chosen command to the router. Everything here
// runs on the UI thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What an update handler says about a command's items.
struct CommandState {
    bool enabled = true;
    std::optional<bool> checked;  // none: the handler leaves the check mark alone

    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// The commands one target handles.
class MessageMap {
  public:
    using Handler = std::function<void()>;
    // Called with the state the command would otherwise have (enabled, check mark untouched);
    // changes what it decides.
    using UpdateHandler = std::function<void(CommandState&)>;

    // Binds `id` to `handler`, replacing an earlier binding of the same id. Returns the map so
    // that bindings can be chained.
    MessageMap& OnCommand(unsigned id, Handler handler);
    MessageMap& OnUpdateCommand(unsigned id, UpdateHandler handler);

    // The binding of `id`; null when the map has none. Valid until `id` is bound again.
    const Handler* FindHandler(unsigned id) const;
    const UpdateHandler* FindUpdateHandler(unsigned id) const;

  private:
    std::map<unsigned, Handler> m_handlers;
    std::map<unsigned, UpdateHandler> m_updateHandlers;
};

// A named message map: the name says which target carried out a command.
struct CommandTarget {
    std::string name;
    MessageMap map;
};

class CommandRouter {
  public:
    // Appends `target` to the chain: commands visit the targets in the order they were added.
    // The target must outlive the router.
    void AddTarget(const CommandTarget& target);

    // The state of command `id`: what the first update handler along the chain decides; enabled
    // (no check mark set) when some target handles `id` but none has an update handler for it;
    // disabled when no target handles it at all.
    CommandState QueryState(unsigned id) const;

    // Carries out command `id`: asks for its state again and drops a disabled command without a
    // word; otherwise runs the first handler along the chain. Returns the target that carried it
    // out, or null when the command was dropped (disabled, or no target handles it, whatever an
    // update handler says).
    const CommandTarget* OnCommand(unsigned id) const;

  private:
    const CommandTarget* FindTarget(unsigned id) const;

    std::vector<const CommandTarget*> m_targets;
};
