"""The scenarios of the window test and their helpers; drive_window.py runs them."""
