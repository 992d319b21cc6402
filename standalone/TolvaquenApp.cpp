#include "QuitSignals.h"
#include "SettingsFileCheck.h"
#include "SettingsWriter.h"
#include "StateKeeper.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// JUCE's own stand-alone application (juce::StandaloneFilterApp), with the same window, options
// menu and settings file, except that a damaged settings file is set aside before JUCE reads it,
// and that the user's state reaches the settings file however the program ends: every change is
// written within a second, and a quit that the system or a signal asks for saves as the close
// button does.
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
        // Written only through SettingsWriter, which leaves another open copy's later changes in
        // place; JUCE's own delayed save would write this copy's values whole.
        options.millisecondsBeforeSaving = -1;

        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = checkedSettings();

        if (settings != nullptr)
            settingsWriter = std::make_unique<SettingsWriter> (*settings, appProperties.getStorageParameters());

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings,
            false);

        if (settings != nullptr)
            stateKeeper = std::make_unique<StateKeeper> (*mainWindow->pluginHolder, *settingsWriter);

        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        quitSignals = nullptr;
        stateKeeper = nullptr;
        mainWindow = nullptr;

        if (settingsWriter != nullptr)
            settingsWriter->write();
    }

    void systemRequestedQuit() override
    {
        // Windows may end the process as soon as the window has answered that the session may
        // end, so the file is written now rather than in shutdown().
        if (stateKeeper != nullptr)
            stateKeeper->saveNow();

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
    juce::PropertiesFile* checkedSettings()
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
    std::unique_ptr<SettingsWriter> settingsWriter;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<StateKeeper> stateKeeper;
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace

START_JUCE_APPLICATION (TolvaquenApp)
