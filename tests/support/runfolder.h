#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "support/testsupport.h"

// Skin pictures and profiles are named relative to the run folder, so these tests
// run inside it and go back afterwards.
class InRunFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(testsupport::stageDir()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};
