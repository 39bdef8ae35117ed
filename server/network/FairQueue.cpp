/*
 * Shares turns in two nested rotations: turns_ goes round the addresses, and each address's ready
 * deque goes round its sessions. A pushed task waits until next() takes the front session of the
 * front address and marks it running; finished() then puts that session back in line or drops it.
 * The raw pointers stay valid because a session is erased only when it has no task left, and is
 * then in no deque.
 */
#include "server/network/FairQueue.h"

namespace cnm::server::network {

struct FairQueue::Flow {
    Address* address = nullptr;
    QString session;
    std::deque<Task> tasks;
    bool running = false;
};

struct FairQueue::Address {
    QString name;
    int waiting = 0;
    bool inTurn = false;
    ByKey<std::unique_ptr<Flow>> flows;
    // The sessions with a call waiting and none running, in their turn.
    std::deque<Flow*> ready;
};

FairQueue::FairQueue(QueueLimits limits) : limits_(limits) {}

FairQueue::~FairQueue() = default;

FairQueue::Refusal FairQueue::push(const QString& address, const QString& session, Task task) {
    if (waiting_ >= limits_.waiting)
        return Refusal::QueueFull;
    // A refused call leaves nothing behind.
    if (const auto group = addresses_.find(address); group != addresses_.end()) {
        if (group->second->waiting >= limits_.waitingPerAddress)
            return Refusal::AddressFull;
        const auto& flows = group->second->flows;
        // The running task is not counted: with a limit of 16 a session can have one running and
        // 16 waiting.
        if (const auto flow = flows.find(session);
            flow != flows.end() && std::ssize(flow->second->tasks) >= limits_.waitingPerSession)
            return Refusal::SessionFull;
    }
    std::unique_ptr<Address>& group = addresses_[address];
    if (!group) {
        group = std::make_unique<Address>();
        group->name = address;
    }
    std::unique_ptr<Flow>& flow = group->flows[session];
    if (!flow) {
        flow = std::make_unique<Flow>();
        flow->address = group.get();
        flow->session = session;
    }
    flow->tasks.push_back(std::move(task));
    ++group->waiting;
    ++waiting_;
    // With more than one task the session is already in line; a second entry could run two of its
    // calls at once.
    if (!flow->running && flow->tasks.size() == 1)
        makeReady(*flow);
    return Refusal::None;
}

std::optional<FairQueue::Turn> FairQueue::next() {
    if (turns_.empty())
        return std::nullopt;
    Address* address = turns_.front();
    turns_.pop_front();
    address->inTurn = false;
    Flow* flow = address->ready.front();
    address->ready.pop_front();
    Turn turn{std::move(flow->tasks.front()), flow};
    flow->tasks.pop_front();
    flow->running = true;
    --address->waiting;
    --waiting_;
    // Going to the back lets others in between: with a1 and a2 ready at A and b1 at B, the order
    // is a1, b1, a2.
    if (!address->ready.empty()) {
        turns_.push_back(address);
        address->inTurn = true;
    }
    return turn;
}

// May destroy the flow, so turn.flow must not be used afterwards.
void FairQueue::finished(const Turn& turn) {
    Flow& flow = *turn.flow;
    flow.running = false;
    if (!flow.tasks.empty()) {
        makeReady(flow);
        return;
    }
    Address* address = flow.address;
    address->flows.erase(flow.session);
    if (address->flows.empty())
        addresses_.erase(address->name);
}

void FairQueue::makeReady(Flow& flow) {
    Address& address = *flow.address;
    address.ready.push_back(&flow);
    // One entry per address, however many of its sessions are ready.
    if (!address.inTurn) {
        turns_.push_back(&address);
        address.inTurn = true;
    }
}

} // namespace cnm::server::network
