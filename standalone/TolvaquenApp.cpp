#include "SettingsFileCheck.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// JUCE's own stand-alone application (juce::StandaloneFilterApp), with the same window, options
// menu and settings file, except that a damaged settings file is set aside before JUCE reads it.
class TolvaquenApp final : public juce::JUCEApplication
{
public:
    TolvaquenApp()
    {
        juce::PropertiesFile::Options options;

        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif

        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            checkedSettings(),
            false);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // ApplicationProperties reads the user's settings file and, behind it, the one common to all
    // users (the same file on Linux). A damaged one that cannot be set aside stays unread: the
    // program then runs without settings, which JUCE's window supports.
    juce::PropertySet* checkedSettings()
    {
        auto options = appProperties.getStorageParameters();
        options.commonToAllUsers = false;
        const auto userFile = options.getDefaultFile();
        options.commonToAllUsers = true;
        const auto commonFile = options.getDefaultFile();

        if (! setAsideDamagedSettings (userFile) || ! setAsideDamagedSettings (commonFile))
            return nullptr;

        return appProperties.getUserSettings();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

START_JUCE_APPLICATION (TolvaquenApp)
