// Runs against the real Secret Service of the test session (scripts/with-desktop-session
// starts D-Bus and an unlocked gnome-keyring). Uses its own target name, never the store's key.

#include "platform/credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace zelvo::platform {
namespace {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no D-Bus session bus: run under scripts/with-desktop-session";
        std::random_device random;
        m_target = "zelvo-test-" + std::to_string(random()) + ".com.zelvonet.desktop";
    }
    void TearDown() override
    {
        if (!m_target.empty())
            (void)m_store->remove(m_target, kUser);
    }

    static constexpr char const* kUser = "cache-encryption-key";
    std::shared_ptr<CredentialStore> m_store = make_system_credential_store();
    std::string m_target;
};

TEST_F(SecretServiceTest, WriteReadReplaceRemove)
{
    auto absent = m_store->read(m_target, kUser);
    ASSERT_TRUE(absent) << absent.message();
    EXPECT_FALSE(*absent);

    std::string const secret = "q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJA=";
    auto written = m_store->write(m_target, kUser, secret);
    ASSERT_TRUE(written) << written.message();
    auto read = m_store->read(m_target, kUser);
    ASSERT_TRUE(read && *read) << (read ? "absent" : read.message());
    EXPECT_EQ(**read, secret);

    // Same target under another user name is another credential.
    auto other_user = m_store->read(m_target, "someone-else");
    ASSERT_TRUE(other_user);
    EXPECT_FALSE(*other_user);

    ASSERT_TRUE(m_store->write(m_target, kUser, "replaced"));
    EXPECT_EQ(**m_store->read(m_target, kUser), "replaced");

    ASSERT_TRUE(m_store->remove(m_target, kUser));
    EXPECT_FALSE(*m_store->read(m_target, kUser));
    EXPECT_TRUE(m_store->remove(m_target, kUser)); // absent is not an error
}

} // namespace
} // namespace zelvo::platform
