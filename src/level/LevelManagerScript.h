#pragma once
#include <string>
#include <vector>

#include "level/LevelsData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SharedInstance.h"
#include "platform/render/Material.h"

namespace sky {

template <class T>
class Describe;
class Slider;
class Text;

/// The controller of a level in "GamePlay". It sets the level up from the saved level, kite and reel,
/// holds the game still behind the briefing until the player confirms the objective, watches the rivals
/// left, and ends the level once: the first of win and loss stands, writes the reward and the outcome
/// and shows the result screen. The buttons inside a level (pause, resume, restart, menu, next,
/// vibration) are its operations too.
class LevelManagerScript : public Component {
public:
    /// The shared instance: the one created last.
    static PublishedInstance<LevelManagerScript> instance;

    std::vector<LevelsData> levels;          ///< entry N - 1 is level N
    int levelPrefs = 0;                      ///< the level being played, from "Level"
    Ref<SceneObject> pausePanel;             ///< shown while paused
    int kitePrefs = 0;                       ///< the chosen kite, from "Kite"
    int reelPrefs = 0;                       ///< the chosen reel, from "Reel"
    Ref<SceneObject> levelCompleteDialogue;  ///< shown when the level is won
    Ref<SceneObject> levelFailedDialogue;    ///< shown when the level is lost
    Ref<Slider> loadingbar;                  ///< loading panel: bar, 0 to 100
    Ref<SceneObject> loading;                ///< loading panel: the overlay
    Ref<Text> loadingPercentageText;         ///< loading panel: the percentage
    Ref<SceneObject> gameOverScript;         ///< carries the result screen; hidden until the level ends
    bool levelcomplete = false;              ///< the level has been won; never cleared within the scene
    Ref<SceneObject> reel;                   ///< carries the kite string's line, which takes the reel's material
    std::vector<Ref<SceneObject>> kites;     ///< the player's kite models in shop order, all hidden in the scene
    std::vector<Material> reelMaterials;     ///< string materials in reel-shop order
    /// String widths at the kite's end in reel-shop order, world units; the string keeps the scene's taper
    /// towards the hands. Empty or short: the reels past its end keep the scene's width.
    std::vector<float> reelWidths;
    int scorePoints = 0;                ///< the score the result screen shows; set in the scene only
    Ref<SceneObject> objectivePanel;    ///< the objective text and its OK
    float gameOverPanelTime = 0;        ///< real seconds between the loss and the failure panel
    bool isGameStart = false;           ///< the objective is confirmed; until then the game is held still
    Ref<SceneObject> playerControls;    ///< the on-screen flight controls, shown when play starts
    Ref<SceneObject> backgroundSound;   ///< its music plays while it is shown
    Ref<SceneObject> tutorialPanel;     ///< how to play, with its OK
    Ref<Text> objectiveText;            ///< the objective line
    Ref<SceneObject> levelFailedSound;  ///< its sound plays when it is shown
    Ref<SceneObject> handPointerImage;  ///< the pointing-hand hint of level 1

    /// How the level ended: the first of the two stands for the rest of the scene.
    enum class Outcome { None, Won, Lost };
    Outcome outcome() const { return outcome_; }
    /// The result screen's object has been shown.
    bool resultShown() const { return resultShown_; }

    /// The player's kite has lost. It comes in every frame after the cut; the first call ends the level
    /// (unless it was won already), later ones only repeat the sounds' steps.
    void LevelFailed();
    /// Ends the level as won, for the scene (a button or an animation); ignored once the level has ended.
    void LevelCompleted();

    // ---- the briefing ----
    void objectiveOkButton();   ///< objective panel: OK, play begins at time scale 1
    void HelpTutorialButton();  ///< help: the tutorial over a still game
    void TutorialOkButton();    ///< tutorial: OK, back to play at 1.1 (or to the objective on level 1)

    // ---- the buttons inside a level ----
    void PauseButton();    ///< silences and stills the game behind the pause panel, unless the level is over
    void ResumeButton();   ///< sound back, panel away, time scale 1
    void RestartBtn();     ///< the same level again, behind the loading panel
    void Menu();           ///< back to the main menu, behind the loading panel
    void Next();           ///< the next level, once this one is won and the next is open
    void VibrateButton();  ///< one vibration and a log line

    static void describe(Describe<LevelManagerScript>& d);

    /// The objective line for a number of rivals ("Cut 5 Kites To Complete the Level").
    static std::string objectiveFor(int rivals);

    /// Starts building the meshes of the level firstRun() will show (its city above all), from the saved level as
    /// firstRun() will read it, so that they are ready by the first frame.
    void readyAhead() override;

protected:
    void created() override;
    void firstRun() override;
    void update() override;

private:
    Routine WaitLevelComplete();
    Routine WaitLevelFailed();
    /// Play begins: held no more, time scale 1, the controls shown.
    void startPlay();
    /// A saved choice as a list position from 1: out of range (a fresh install's 0) is logged and 1 used.
    int chosen(std::string_view key, int value, std::size_t count) const;
    void showResult();
    /// A missing scene reference is logged once per field, then skipped.
    bool present(const Object* o, const char* field);
    void setVolume(float volume);

    Outcome outcome_ = Outcome::None;
    bool resultShown_ = false;
    bool countMissingLogged_ = false;
    std::vector<std::string> missingLogged_;
};

}  // namespace sky
