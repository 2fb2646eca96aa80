#!/usr/bin/env python3
"""The panels of a level in "GamePlay": briefing, pause, result screen, rating request and loading cover.

gameplay.py places `canvas_children()` under the scene's "Canvas" (after its HUD and flight controls, so these
draw over them), merges `level_manager_fields()` into the level manager, and adds `other_roots()` at the scene's
root. The layout follows ui_style: a canvas 1080 units high and 1920 (16:9) to 2400 (20:9) wide, laid out from
its edges. The HUD owns the top corners and the top middle (level badge, rivals left, life bar) and the flight
controls own the bottom corners; the pause and help buttons sit under the level badge.

Run on its own, it writes a preview scene (tests/fixtures/level/LevelUi.json) with a sky, these panels and a bare
level manager, for looking at the panels and for the interface tests.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ui_style as ui  # noqa: E402

LM = "LevelManager"
LM_CLASS = "LevelManagerScript"
RESULT = "Canvas/ResultScreen"
RESULT_CLASS = "FinalGameOver"

# The card of the briefing, pause and result screens (reference units).
CARD_W = 1120
RESULT_CARD = [1060, 700]
ROW = [820, 96]
# The result card and the big title that rides 25 units above its top edge sit in the middle of the room
# between the HUD's top bar (140 reference units deep, plus 10 to spare) and 40 units off the screen's bottom,
# so the title never covers the dimmed life bar.
RESULT_TITLE_RISE = 25
RESULT_BOTTOM = 40 + (1080 - 150 - 40 - (RESULT_CARD[1] + RESULT_TITLE_RISE + 85)) / 2
RESULT_CARD_Y = RESULT_BOTTOM + RESULT_CARD[1] / 2 - 540  # the card's centre relative to the screen's centre
RESULT_TITLE_Y = RESULT_BOTTOM + RESULT_CARD[1] + RESULT_TITLE_RISE - 540  # the title's centre, likewise
WARM = [1.0, 0.48, 0.20, 1]  # the title of a lost level


def lm_button(name, label, rc, op, color=ui.GREEN, font=ui.BUTTON):
    return ui.button(name, label, rc, LM, LM_CLASS, op, color=color, font=font)


def result_button(name, label, rc, op, color):
    return ui.button(name, label, rc, RESULT, RESULT_CLASS, op, color=color)


def shade(name, children, active=False, color=ui.SHADE):
    """A full-screen dim that also keeps presses off the game below."""
    return ui.obj(name, [ui.stretch(), {"class": "Image", "color": list(color)}], children, active)


def card(name, size, children, pos=(0, 0), pop=True):
    """A light dialog card that grows in when shown (real time: it also plays while the game is held still)."""
    comps = [ui.rect(ui.CENTER, pos, size),
             {"class": "Image", "style": "Panel", "color": ui.CARD, "cornerRadius": 44, "outlineColor": ui.CARD_RIM,
              "outlineWidth": 8}]
    if pop:
        comps.append({"class": "PopInTween", "duration": 0.28, "overshoot": 1.1})
    return ui.obj(name, comps, children)


def heading(words, width, y=-46, color=(0.85, 0.30, 0.10, 1), size=ui.HEADING):
    return ui.text("Title", words, ui.rect(ui.TOP, (0, y), (width - 80, 100)), size, list(color), True, effect="None")


def key_cap(name, letter, color, pos):
    """A key drawn as the flight controls show it: a round cap with its letter."""
    return ui.image(name, ui.rect(ui.LEFT, pos, (96, 96)), color, "Pill", outline=[1, 1, 1, 0.9], outline_width=5,
                    raycast=False, children=[ui.text("Letter", letter, ui.stretch(), 52, ui.WHITE, True,
                                                     effect="Outline", effect_color=[0, 0, 0, 0.35])])


def stick_cap(name, pos):
    ring = ui.image(name, ui.rect(ui.LEFT, pos, (96, 96)), [0.10, 0.16, 0.38, 0.85], "Pill", outline=[1, 1, 1, 0.9],
                    outline_width=5, raycast=False,
                    children=[ui.image("Knob", ui.rect(ui.CENTER, (0, 0), (44, 44)), [1, 1, 1, 0.95], "Pill",
                                       raycast=False)])
    return ring


def tip_row(name, y, icons, words):
    """One line of the how-to-play card: its keys on the left, the words beside them."""
    row = ui.image(name, ui.rect(ui.TOP, (0, y), (CARD_W - 120, 132)), [0.10, 0.16, 0.38, 0.07], "Flat", 26,
                   raycast=False, children=icons)
    row["children"].append(ui.text("Words", words, ui.rect(ui.LEFT, (276, 0), (CARD_W - 120 - 300, 124), pivot=[0, 0.5]),
                                   ui.BODY, ui.INK, align="MiddleLeft", effect="None", wrap=True))
    return row


# ---- the briefing ----
def tutorial_panel():
    tips = [
        tip_row("Steer", -150, [stick_cap("Stick", (26, 0)),
                                ui.text("Or", "or", ui.rect(ui.LEFT, (126, 0), (40, 60)), ui.SMALL, ui.INK,
                                        effect="None"),
                                ui.text("Keys", "WASD\narrows", ui.rect(ui.LEFT, (168, 0), (92, 100)), 24, ui.INK, True,
                                        effect="None", wrap=True)],
                "Steer your kite with the stick, the arrow keys or WASD. Fly your string across a rival kite."),
        tip_row("LetOut", -296, [key_cap("E", "E", [1.0, 0.58, 0.15, 1], (26, 0))],
                "When the strings cross, hold E to let string out (dheel) and cut the rival before it cuts you."),
        tip_row("PullIn", -442, [key_cap("Q", "Q", [0.25, 0.65, 0.94, 1], (26, 0))],
                "Hold Q to pull your kite in (khench), back to the rooftops."),
    ]
    ok = lm_button("Ok", "OK", ui.rect(ui.BOTTOM, (0, 44), ui.BUTTON_SIZE), "TutorialOkButton")
    box = card("Box", (CARD_W, 780), [heading("How to Play", CARD_W)] + tips + [ok])
    return shade("TutorialPanel", [box])


def objective_panel():
    w, h = CARD_W - 120, 600
    flag = ui.image("Flag", ui.rect(ui.TOP, (-200, -44), (96, 96)), ui.ORANGE, "Pill", outline=ui.GOLD_EDGE,
                    outline_width=6, raycast=False,
                    children=[ui.text("Mark", "!", ui.stretch(), 70, ui.WHITE, True, effect="Outline",
                                      effect_color=[0, 0, 0, 0.35])])
    title = ui.text("Title", "Objective", ui.rect(ui.TOP, (50, -44), (380, 96)), ui.HEADING,
                    [0.85, 0.30, 0.10, 1], True, effect="None")
    words = ui.text("ObjectiveText", "Cut 1 Kites To Complete the Level",
                    ui.rect(ui.CENTER, (0, 25), (w - 120, 200)), 58, ui.INK, True, effect="None", wrap=True)
    ok = lm_button("Ok", "OK", ui.rect(ui.BOTTOM, (0, 44), ui.BUTTON_SIZE), "objectiveOkButton")
    box = card("Box", (w, h), [flag, title, words, ok])
    return shade("ObjectivePanel", [box])


# ---- in play ----
def corner_buttons():
    """Pause and help, round and under the HUD's level badge."""
    pause = ui.button("PauseButton", "", ui.rect(ui.TOP_LEFT, (36, -166), ui.ROUND_BUTTON), LM, LM_CLASS,
                      "PauseButton", color=ui.BLUE,
                      children=[ui.image("BarL", ui.rect(ui.CENTER, (-18, 4), (22, 70)), ui.WHITE, "Flat", 6,
                                         raycast=False),
                                ui.image("BarR", ui.rect(ui.CENTER, (18, 4), (22, 70)), ui.WHITE, "Flat", 6,
                                         raycast=False)])
    help_button = ui.button("HelpButton", "?", ui.rect(ui.TOP_LEFT, (206, -166), ui.ROUND_BUTTON), LM, LM_CLASS,
                            "HelpTutorialButton", color=ui.PURPLE, font=80)
    return [pause, help_button]


def pause_panel():
    w = 760
    buttons = [
        lm_button("Resume", "Resume", ui.rect(ui.TOP, (0, -170), (520, 130)), "ResumeButton"),
        lm_button("Restart", "Restart", ui.rect(ui.TOP, (0, -320), (520, 130)), "RestartBtn", ui.BLUE),
        lm_button("Menu", "Main Menu", ui.rect(ui.TOP, (0, -470), (520, 130)), "Menu", ui.RED),
        lm_button("Vibrate", "Vibrate", ui.rect(ui.BOTTOM, (0, 40), (300, 110)), "VibrateButton", ui.PURPLE,
                  ui.BUTTON_SMALL),
    ]
    box = card("Box", (w, 800), [heading("Paused", w, size=84)] + buttons)
    return shade("PausePanel", [box])


# ---- the end of a level ----
def result_row(name, label, value_name, value, y, color=ui.GOLD, active=False):
    """A dark pill across the card: what it is on the left, the figure on the right."""
    return ui.image(name, ui.rect(ui.TOP, (0, y), ROW), ui.BAR, "Pill", raycast=False, active=active, children=[
        ui.text("Label", label, ui.rect(ui.LEFT, (48, 0), (420, 90), pivot=[0, 0.5]), 46, ui.SKY_TEXT, True,
                align="MiddleLeft"),
        ui.text(value_name, value, ui.rect(ui.RIGHT, (-48, 0), (360, 96), pivot=[1, 0.5]), 60, color, True,
                align="MiddleRight", effect="Outline", effect_color=[0, 0, 0, 0.5]),
    ])


def banner(name, words, color, edge):
    """The big word over the result card, shown by the level manager with the card."""
    o = ui.text(name, words, ui.rect(ui.CENTER, (0, RESULT_TITLE_Y), (1500, 170)), 124, color, True,
                effect="Outline", effect_color=edge, effect_size=8)
    o["active"] = False
    return o


def rating_dialog():
    stars = [ui.text("Star%d" % i, "\u2605", ui.rect(ui.CENTER, ((i - 3) * 110, 70), (110, 110)), 96, ui.GOLD, True,
                     effect="Outline", effect_color=ui.GOLD_EDGE, effect_size=4) for i in range(1, 6)]
    buttons = [
        result_button("Later", "Later", ui.rect(ui.BOTTOM, (-210, 50), ui.BUTTON_SIZE), "Rateuslater", ui.GREY),
        result_button("RateNow", "Rate Now", ui.rect(ui.BOTTOM, (210, 50), ui.BUTTON_SIZE), "Rateusnow", ui.GREEN),
    ]
    body = ui.text("Body", "Enjoying the fight? Give Skycut a rating in the store: it helps a lot!",
                   ui.rect(ui.CENTER, (0, -50), (840, 110)), ui.BODY, ui.INK, effect="None", wrap=True)
    return ui.dialog("RateUs", "Rate Skycut", None, buttons, size=(960, 620), extra=stars + [body])


def result_screen():
    # Reward and cash lead for both outcomes; below them a won level counts its kites and a lost one says
    # what happened, in the band where Next sits after a win.
    rows = [
        result_row("EarningBar", "Reward", "Value", " $ 0", -56),
        # The cash after this level's pay, for both outcomes.
        result_row("CashBar", "Cash", "Value", "0$", -160, ui.GOLD, active=True),
        result_row("KitesBar", "Kites cut", "Value", "0", -264, ui.WHITE),
    ]
    rows[1]["children"][1]["components"].append({"class": "CashLabel", "suffix": "$"})
    # After the last level there is no Next: the words that wait behind its button come out in its band.
    rows[2]["children"].append(ui.text("LastLevel", "Every level won!", ui.rect(ui.CENTER, (0, -136), (520, 100)), 56,
                                       ui.GOLD, True, effect="Outline", effect_color=ui.GOLD_EDGE, effect_size=4))
    # Nothing in play changes the level manager's score, so the card keeps its score row out of sight rather
    # than show every winner the same 0; the result screen still fills it in.
    score = ui.obj("ScoreBar", [ui.rect(ui.TOP, (0, -264), ROW),
                                {"class": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False}],
                   [ui.text("Value", "0", ui.rect(ui.CENTER, (0, 0), ROW), 60, ui.WHITE, True)], active=False)
    failed = ui.obj("Failed", [ui.rect(ui.TOP, (0, -262), (ROW[0], 190))], [
        ui.text("Words", "Your kite was cut!", ui.rect(ui.TOP, (0, 0), (ROW[0], 90)), 64, ui.INK, True,
                effect="None"),
        ui.text("Hint", "Hold E as soon as the strings cross, and keep away from two rivals at once.",
                ui.rect(ui.TOP, (0, -88), (ROW[0], 100)), ui.BODY, ui.INK, effect="None", wrap=True),
    ], active=False)
    # Next, only after a won level, stands out above the two ways that are always there.
    buttons = [
        result_button("Next", "Next Level", ui.rect(ui.BOTTOM, (0, 190), (560, 124)), "Next", ui.GREEN),
        result_button("Menu", "Menu", ui.rect(ui.BOTTOM, (-175, 44), (330, 124)), "mainMenu", ui.RED),
        result_button("Restart", "Restart", ui.rect(ui.BOTTOM, (175, 44), (330, 124)), "Restart", ui.BLUE),
    ]
    box = card("Box", RESULT_CARD, rows + [score, failed] + buttons, pos=(0, RESULT_CARD_Y))
    fields = {"class": RESULT_CLASS, "LevelFailed": RESULT + "/Box/Failed", "loading": "Canvas/Loading",
              "loadingbar": "Canvas/Loading/Bar", "loadingPercentageText": "Canvas/Loading/Percent",
              "earningTxt": RESULT + "/Box/EarningBar/Value", "earningBar": RESULT + "/Box/EarningBar",
              "rateUsdialog": RESULT + "/RateUs", "ScoreBar": RESULT + "/Box/ScoreBar",
              "scoreText": RESULT + "/Box/ScoreBar/Value", "objectsCounterBar": RESULT + "/Box/KitesBar",
              "objectsCounterText": RESULT + "/Box/KitesBar/Value", "nextButton": RESULT + "/Box/Next"}
    complete = banner("LevelComplete", "Level Complete!", ui.GOLD, ui.GOLD_EDGE)
    lost = banner("LevelFailed", "Level Failed", WARM, [0.35, 0.05, 0.02, 1])
    return ui.obj("ResultScreen", [ui.stretch(), {"class": "Image", "color": ui.SHADE}, fields],
                  [box, complete, lost, rating_dialog()], active=False)


# ---- what gameplay.py takes ----
def canvas_children():
    """The level's panels in drawing order: play buttons, briefing, pause, result, and the loading cover last."""
    return corner_buttons() + [objective_panel(), tutorial_panel(), pause_panel(), result_screen(),
                               ui.loading_panel("Loading", "Loading")]


def level_manager_fields():
    return {
        "pausePanel": "Canvas/PausePanel",
        "levelCompleteDialogue": RESULT + "/LevelComplete",
        "levelFailedDialogue": RESULT + "/LevelFailed",
        "loadingbar": "Canvas/Loading/Bar",
        "loading": "Canvas/Loading",
        "loadingPercentageText": "Canvas/Loading/Percent",
        "gameOverScript": RESULT,
        "objectivePanel": "Canvas/ObjectivePanel",
        "tutorialPanel": "Canvas/TutorialPanel",
        "objectiveText": "Canvas/ObjectivePanel/Box/ObjectiveText",
    }


def other_roots():
    return []


# ---- the preview scene ----
def with_ui_layer(o):
    o = dict(o)
    o["layer"] = "UI"
    if "children" in o:
        o["children"] = [with_ui_layer(c) for c in o["children"]]
    return o


def preview_doc():
    """The panels over the menus' sky, with a level manager of thirty levels of bare rival markers (one, five and
    three on the first three, two on each of the others)."""
    def level(n, rivals):
        return ui.obj("Level%02d" % n, [], [ui.obj("Rival%d" % i, [{"class": "Enemy"}]) for i in range(1, rivals + 1)],
                      active=False)
    counts = {n: {1: 1, 2: 5, 3: 3}.get(n, 2) for n in range(1, 31)}
    fields = {"class": LM_CLASS, "levels": [{"level": "Levels/Level%02d" % n,
                                             "kites": ["Levels/Level%02d/Rival%d" % (n, i) for i in range(1, c + 1)]}
                                            for n, c in counts.items()],
              "scorePoints": 0, "gameOverPanelTime": 2, "backgroundSound": "BackgroundSound"}
    fields.update(level_manager_fields())
    objects = ui.sky_and_city() + [
        ui.obj("Levels", [], [level(n, c) for n, c in counts.items()]),
        ui.obj("EnemySpawner", [{"class": "EnemySpawnScript"}]),
        ui.obj("AudioManager", [{"class": "AudioSource"}, {"class": "AudioScript",
                                                           "clickSound": "sounds/click.wav"}]),
        ui.obj("BackgroundSound"),
        ui.obj(LM, [fields]),
        with_ui_layer(ui.canvas(canvas_children())),
    ]
    return {"_": "The panels of a level, written by tools/scenegen/gameplay_ui.py for looking at them and for the "
                 "interface tests.", "objects": objects}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = os.path.join(root, "tests", "fixtures", "level", "LevelUi.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(preview_doc(), f, indent=1)
        f.write("\n")
    print("gameplay_ui: wrote " + os.path.relpath(path, root))
    return 0


if __name__ == "__main__":
    sys.exit(main())
