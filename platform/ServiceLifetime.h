#pragma once
// Whether a service still exists. Services are swapped and destroyed while a
// program runs (a test puts in its own and takes it out again), and a client
// that keeps registrations with one must not reach into it once it is gone.

#include <memory>

namespace quill::platform {

class ServiceLifetime
{
public:
    ServiceLifetime() = default;
    // A copy is a service of its own, with a life of its own.
    ServiceLifetime(const ServiceLifetime &) {}
    ServiceLifetime &operator=(const ServiceLifetime &) { return *this; }

    // Expires when the service is destroyed.
    std::weak_ptr<const void> lifetime() const { return m_alive; }

private:
    std::shared_ptr<const void> m_alive = std::make_shared<char>(0);
};

} // namespace quill::platform
