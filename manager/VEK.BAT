@echo off
rem Starts the game of this directory. Nothing needs loading first: the engine carries its own
rem synthesizer and plays silently where no sound device opens.
vek
