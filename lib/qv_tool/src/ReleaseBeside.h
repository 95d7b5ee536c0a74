#pragma once
// Lets go of large objects on a worker while the caller's thread runs
// `meanwhile` every few milliseconds: freeing a million rows or names takes
// a second and more, and a GUI thread would not answer meanwhile. Nothing
// else may reach the objects once they are handed over. Without `meanwhile`
// they are freed on the caller's thread.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <tuple>
#include <utility>

template <typename... T>
void ReleaseBeside(const std::function<void()>& meanwhile, std::unique_ptr<T>... held)
{
    using Held = std::tuple<std::unique_ptr<T>...>;
    Held all(std::move(held)...);
    if (!meanwhile)
        return;
    // The future waits for the worker even when meanwhile throws, so `all`
    // outlives it.
    std::future<void> freed = std::async(std::launch::async, [&all] { all = Held(); });
    while (freed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        meanwhile();
    freed.get();
}
